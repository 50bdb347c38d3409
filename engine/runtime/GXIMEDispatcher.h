#pragma once
// The text-input channel: keeps every IMEDelegate (newest first) and the one
// that is attached, and hands typed text and backspaces to the attached one.
// With nobody attached, input is dropped.

#include <cstddef>
#include <memory>
#include <string>

#include "runtime/GXIMEDelegate.h"

namespace gx {

// What an on-screen keyboard reports as it comes and goes. The desktop has no
// such keyboard, so nothing fills it in; the notifications exist for delegates
// that care.
struct IMEKeyboardNotificationInfo {
    float beginX = 0, beginY = 0, beginWidth = 0, beginHeight = 0;
    float endX = 0, endY = 0, endWidth = 0, endHeight = 0;
    float duration = 0;
};

class IMEDispatcher {
public:
    // Made on first use, gone at program exit.
    static IMEDispatcher* sharedDispatcher();

    // The text is not copied; nothing happens for null text, length 0 or no
    // attached delegate.
    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();
    // The attached delegate's text, or the empty string.
    const std::string& getContentText();

    // Sent to every delegate, attached or not, newest first.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

protected:
    // Delegates join and leave through their own constructor, destructor and
    // attachWithIME / detachWithIME.
    friend class IMEDelegate;

    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    [[nodiscard]] bool attachDelegateWithIME(IMEDelegate* delegate);
    [[nodiscard]] bool detachDelegateWithIME(IMEDelegate* delegate);

private:
    IMEDispatcher();
    ~IMEDispatcher();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace gx
