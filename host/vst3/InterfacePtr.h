// Owns one reference to a plug-in interface and releases it when reset or destroyed.
#pragma once

#include <pluginterfaces/base/funknown.h>

#include <utility>

namespace veskhost::vst3 {

template <class T> class InterfacePtr {
public:
    InterfacePtr() = default;
    explicit InterfacePtr(T* adopted) : p_(adopted) {}
    ~InterfacePtr() { reset(); }
    InterfacePtr(InterfacePtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    InterfacePtr(const InterfacePtr&) = delete;
    InterfacePtr& operator=(const InterfacePtr&) = delete;

    // Asks `from` for interface U (identified by its inline TUID); empty when it does not answer.
    template <class U> static InterfacePtr<U> query(Steinberg::FUnknown* from, const Steinberg::TUID iid) {
        void* obj = nullptr;
        if (!from || from->queryInterface(iid, &obj) != Steinberg::kResultOk) return InterfacePtr<U>();
        return InterfacePtr<U>(static_cast<U*>(obj));
    }

    void reset() {
        if (p_) std::exchange(p_, nullptr)->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

} // namespace veskhost::vst3
