#include "runtime/GXIMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

#include "runtime/gxTypes.h"

namespace gx {

struct IMEDispatcher::Impl {
    std::list<IMEDelegate*> delegates;  // newest first, each at most once
    IMEDelegate* attached = nullptr;    // always one of delegates, or null

    bool has(IMEDelegate* delegate) const
    {
        return std::find(delegates.begin(), delegates.end(), delegate) != delegates.end();
    }

    // Every delegate in list order. A notice may destroy delegates (a field
    // that closes with the keyboard), so the walk goes over a copy and skips
    // those that have left the list since.
    template <typename Notify>
    void notifyEach(Notify notify) const
    {
        const std::vector<IMEDelegate*> snapshot(delegates.begin(), delegates.end());
        for (IMEDelegate* delegate : snapshot) {
            if (has(delegate)) {
                notify(delegate);
            }
        }
    }
};

IMEDispatcher::IMEDispatcher() : _impl(new Impl())
{
}

IMEDispatcher::~IMEDispatcher() = default;

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // A delegate's constructor reaches this first, so the dispatcher outlives
    // every delegate made at static-initialisation time as well.
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (delegate && !_impl->has(delegate)) {
        _impl->delegates.push_front(delegate);
    }
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate || !_impl->has(delegate)) {
        return;
    }
    // A dying delegate is not told that it was detached.
    if (_impl->attached == delegate) {
        _impl->attached = nullptr;
    }
    _impl->delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || !_impl->has(delegate)) {
        return false;
    }
    IMEDelegate* previous = _impl->attached;
    if (previous) {
        // Re-attaching the attached delegate goes through a full detach too.
        if (!previous->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        _impl->attached = nullptr;
        previous->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || _impl->attached != delegate || !delegate->canDetachWithIME()) {
        return false;
    }
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len)
{
    if (text && len > 0 && _impl->attached) {
        _impl->attached->insertText(text, len);
    }
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl->attached) {
        _impl->attached->deleteBackward();
    }
}

const std::string& IMEDispatcher::getContentText()
{
    return _impl->attached ? _impl->attached->getContentText() : STD_STRING_EMPTY;
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    _impl->notifyEach([&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    _impl->notifyEach([&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    _impl->notifyEach([&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    _impl->notifyEach([&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

}  // namespace gx
