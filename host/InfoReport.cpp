/*
 * Writes a plain-text report of a loaded plug-in to a stream, reading only its info() and
 * parameters(). The module and factory fields come first, then each class, marking the one whose
 * index equals chosenClass, then the buses. Visible parameters follow one per line, and hidden
 * ones are folded into a single closing line with their count and id span.
 */
#include "host/InfoReport.h"

#include <algorithm>

namespace veskhost {

void printInfo(const Plugin& plugin, std::ostream& out) {
    const PluginInfo& info = plugin.info();
    out << "module: " << info.modulePath << "\n"
        << "format: " << info.format << "\n"
        << "factory: vendor \"" << info.vendor << "\", url \"" << info.url << "\", email \"" << info.email
        << "\", flags " << info.factoryFlags << "\n";
    for (size_t i = 0; i < info.classes.size(); ++i) {
        const auto& c = info.classes[i];
        // The index is cast to int so it can be compared with chosenClass; a negative chosenClass
        // marks no class as loaded.
        out << "class " << i << (static_cast<int>(i) == info.chosenClass ? " (loaded)" : "") << ": \""
            << c.name << "\"\n"
            << "  id: " << c.id << "\n"
            << "  category: \"" << c.category << "\"\n"
            << "  sub-categories: \"" << c.subCategories << "\"\n"
            << "  vendor: \"" << c.vendor << "\"\n"
            << "  version: \"" << c.version << "\"\n"
            << "  sdk version: \"" << c.sdkVersion << "\"\n"
            << "  class flags: " << c.flags << "\n"
            << "  cardinality: " << c.cardinality << "\n";
    }
    out << "buses: " << info.buses.size() << "\n";
    for (const auto& b : info.buses)
        out << "  " << b.kind << " " << b.direction << " \"" << b.name << "\": " << b.channels << " channel"
            << (b.channels == 1 ? "" : "s") << (b.main ? ", main" : ", aux") << "\n";
    // Hidden parameters (a host shows none of them) are summed up in one line.
    const auto& params = plugin.parameters();
    size_t hidden = 0;
    uint32_t firstHidden = 0, lastHidden = 0;
    for (const auto& p : params) {
        if (p.hidden) {
            // The first hidden parameter seeds firstHidden with its own id, and later ones keep
            // the minimum. For example, hidden ids 7, 3 and 9 give 3 .. 9. The span says nothing
            // about whether every id inside it is hidden.
            firstHidden = hidden == 0 ? p.id : std::min(firstHidden, p.id);
            lastHidden = std::max(lastHidden, p.id);
            ++hidden;
        }
    }
    // hidden counts a subset of params, so the subtraction never goes below zero.
    out << "parameters: " << params.size() - hidden << "\n";
    for (const auto& p : params) {
        if (p.hidden) continue;
        out << "  " << p.id << " \"" << p.title << "\": default " << p.defaultPlain << " (normalised "
            << p.defaultNormalized << "), range " << p.minPlain << " .. " << p.maxPlain << ", steps "
            << p.stepCount << ", text \"" << p.defaultText << (p.units.empty() ? "" : " ") << p.units << "\"";
        if (p.automatable) out << ", automatable";
        if (p.readOnly) out << ", read-only";
        if (p.bypass) out << ", bypass";
        out << "\n";
    }
    // The summary line appears only when something is hidden, so firstHidden and lastHidden are
    // never printed at their starting zeros.
    if (hidden > 0)
        out << "hidden parameters: " << hidden << ", ids " << firstHidden << " .. " << lastHidden << "\n";
}

} // namespace veskhost
