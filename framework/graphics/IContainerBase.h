// A control that holds child controls: built by its attach function, placed by its resize function.
#pragma once

#include "framework/graphics/IControl.h"

#include <functional>
#include <memory>
#include <vector>

namespace iplug::igraphics {

class IContainerBase : public IControl {
public:
    using AttachFunc = std::function<void(IContainerBase* container, const IRECT& bounds)>;
    using ResizeFunc = std::function<void(IContainerBase* container, const IRECT& bounds)>;

    IContainerBase(const IRECT& bounds, AttachFunc attachFunc = nullptr, ResizeFunc resizeFunc = nullptr);

    // Attaches the child to this container's context (tag and group as there) and appends it to the
    // child list; the child's parent is this container. nullptr before the container is attached.
    IControl* AddChildControl(std::unique_ptr<IControl> child, int tag = kNoTag,
                              const std::string& group = "");
    int NChildren() const { return static_cast<int>(mChildren.size()); }
    // nullptr for an index outside 0..NChildren()-1.
    IControl* GetChild(int idx) const;

    // The attach function, then BoundsChanged.
    void OnAttached() override;
    // The resize function, while there is a child.
    void BoundsChanged() override;
    // The children are hidden, shown, disabled and enabled with the container.
    void Hide(bool hide) override;
    void SetDisabled(bool disable) override;
    // Sets the blend weight of the container and of every child.
    void SetBlendAll(float weight);

private:
    AttachFunc mAttachFunc;
    ResizeFunc mResizeFunc;
    std::vector<IControl*> mChildren; // owned by the context
};

} // namespace iplug::igraphics
