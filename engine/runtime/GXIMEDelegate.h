#pragma once
// Base of objects that want typed text. A delegate joins the one IMEDispatcher
// when it is made and leaves it when it dies; at most one delegate at a time
// is attached and receives the text and backspaces that the window forwards.
// Everything answers "no" and does nothing until a subclass says otherwise.

#include <cstddef>
#include <string>

namespace gx {

struct IMEKeyboardNotificationInfo;

class IMEDelegate {
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    // Consulted before this delegate becomes or stops being the attached one.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // The UTF-8 bytes of typed text; length in bytes.
    virtual void insertText(const char* text, size_t len);
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

}  // namespace gx
