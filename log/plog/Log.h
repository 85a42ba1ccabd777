// Logging macros: the severity test comes before a record is made or its pieces are evaluated.
#pragma once

#include "plog/Logger.h"

#define PLOG_GET_FUNC() __PRETTY_FUNCTION__

// A for statement rather than if/else, so "if (x) PLOGD << y;" draws no dangling-else warning.
#define PLOG_(instanceId, severity)                                                                          \
    for (bool plogAdmitted_ =                                                                                \
             ::plog::get<instanceId>() && ::plog::get<instanceId>()->checkSeverity(severity);                \
         plogAdmitted_; plogAdmitted_ = false)                                                               \
    (*::plog::get<instanceId>()) += ::plog::Record(severity, PLOG_GET_FUNC(), __LINE__).ref()

#define PLOG(severity) PLOG_(0, severity)
#define PLOG_VERBOSE PLOG(::plog::verbose)
#define PLOG_DEBUG PLOG(::plog::debug)
#define PLOG_INFO PLOG(::plog::info)
#define PLOG_WARNING PLOG(::plog::warning)
#define PLOG_ERROR PLOG(::plog::error)
#define PLOG_FATAL PLOG(::plog::fatal)
#define PLOG_NONE PLOG(::plog::none)

#define PLOGV PLOG_VERBOSE
#define PLOGD PLOG_DEBUG
#define PLOGI PLOG_INFO
#define PLOGW PLOG_WARNING
#define PLOGE PLOG_ERROR
#define PLOGF PLOG_FATAL
#define PLOGN PLOG_NONE
