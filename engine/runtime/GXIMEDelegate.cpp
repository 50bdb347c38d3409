/*
 * Ties a delegate's membership in the shared dispatcher to its lifetime and forwards attach and
 * detach requests there; the text and keyboard hooks are empty defaults.
 */
#include "runtime/GXIMEDelegate.h"

#include "runtime/GXIMEDispatcher.h"
#include "runtime/gxTypes.h"

namespace gx {

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    // The subclass part is already destroyed here, which is why removeDelegate clears an
    // attachment without calling didDetachWithIME.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

void IMEDelegate::insertText(const char*, size_t)
{
}

const std::string& IMEDelegate::getContentText()
{
    return STD_STRING_EMPTY;
}

void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&)
{
}

void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&)
{
}

void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&)
{
}

void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&)
{
}

}  // namespace gx
