// A loaded SVG image: a shared handle to the parsed document, empty when loading failed.
#pragma once

#include <memory>
#include <string>

namespace iplug::igraphics {

class SvgDocument;

class ISVG {
public:
    ISVG() = default;
    ISVG(std::string name, std::shared_ptr<const SvgDocument> doc)
        : mName(std::move(name)), mDoc(std::move(doc)) {}

    bool IsValid() const { return mDoc != nullptr; }
    const std::string& GetName() const { return mName; }
    const SvgDocument* GetDocument() const { return mDoc.get(); }

private:
    std::string mName;
    std::shared_ptr<const SvgDocument> mDoc;
};

} // namespace iplug::igraphics
