// Logging macros: the severity test comes before a record is made or its pieces are evaluated.
#pragma once

#include "plog/Logger.h"

#define PLOG_GET_FUNC() __PRETTY_FUNCTION__

#define PLOG_(instanceId, severity)                                                                          \
    if (!::plog::get<instanceId>() || !::plog::get<instanceId>()->checkSeverity(severity)) {                  \
        ;                                                                                                    \
    } else                                                                                                   \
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
