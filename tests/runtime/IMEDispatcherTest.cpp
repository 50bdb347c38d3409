/*
 * Exercises the text input channel between one shared dispatcher and the delegates that can attach
 * to it. A delegate is known to the dispatcher from construction to destruction: keyboard notices
 * reach delegates that never attached, while text goes to the single attached one. The dispatcher
 * outlives each test, so the delegates are destroyed within the test that made them and leave
 * nothing behind for the next. The order in which they are constructed matters, because notices
 * run from newest to oldest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/GXIMEDispatcher.h"

namespace {

using gx::IMEDispatcher;

// Records what the channel tells it; answers attach and detach as told.
class Receiver : public gx::IMEDelegate {
public:
    // The log is borrowed and shared by several receivers, which makes the order between them
    // visible. It must outlive them, so tests declare it first.
    explicit Receiver(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;

protected:
    bool canAttachWithIME() override { return allowAttach; }
    bool canDetachWithIME() override { return allowDetach; }
    void didAttachWithIME() override { _log->push_back(_name + " attached"); }
    void didDetachWithIME() override { _log->push_back(_name + " detached"); }
    // Uses the given length instead of looking for a terminator, so exactly the bytes handed over
    // are kept.
    void insertText(const char* t, size_t len) override { text.append(t, len); }
    void deleteBackward() override
    {
        // pop_back on an empty string is undefined, hence the test. It removes one byte, so a
        // character of several UTF-8 bytes takes several calls.
        if (!text.empty()) {
            text.pop_back();
        }
    }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(gx::IMEKeyboardNotificationInfo&) override { _log->push_back(_name + " will show"); }

private:
    std::string _name;
    std::vector<std::string>* _log;
};

TEST(IMEDispatcher, TextReachesOnlyTheAttachedReceiver)
{
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    std::vector<std::string> log;
    Receiver a("a", &log);
    Receiver b("b", &log);

    ime->dispatchInsertText("lost", 4);  // nobody attached yet
    ime->dispatchDeleteBackward();
    EXPECT_EQ(ime->getContentText(), "");

    ASSERT_TRUE(a.attachWithIME());
    // Six bytes for five characters: the accented letter takes two. The length is counted in
    // bytes.
    ime->dispatchInsertText("h\xC3\xA9llo", 6);
    // A zero length and a null pointer are both dropped before they reach the receiver, even
    // though the null comes with a length of 3.
    ime->dispatchInsertText("ignored", 0);
    ime->dispatchInsertText(nullptr, 3);
    // Takes off the final o, a single byte, which leaves the five bytes compared below.
    ime->dispatchDeleteBackward();
    EXPECT_EQ(a.text, "h\xC3\xA9ll");
    EXPECT_EQ(ime->getContentText(), "h\xC3\xA9ll");
    EXPECT_EQ(b.text, "");

    // Keyboard notices go to everyone, newest first.
    gx::IMEKeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (std::vector<std::string>{"a attached", "b will show", "a will show"}));
}

TEST(IMEDispatcher, AttachAndDetachAskBothSides)
{
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    std::vector<std::string> log;
    Receiver a("a", &log);
    Receiver b("b", &log);

    b.allowAttach = false;
    ASSERT_TRUE(a.attachWithIME());
    // The refusal leaves a attached and untouched: the log at the end shows no detach for this
    // attempt.
    EXPECT_FALSE(b.attachWithIME());  // b refuses
    a.allowDetach = false;
    b.allowAttach = true;
    // Now b is willing, but the current holder has a say too. Both must agree before the
    // attachment moves.
    EXPECT_FALSE(b.attachWithIME());  // a refuses to let go
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_FALSE(b.detachWithIME());  // b is not the attached one
    a.allowDetach = true;
    EXPECT_TRUE(a.attachWithIME());   // re-attaching runs a full detach first
    // The old holder is told it was detached before the new one hears it is attached.
    EXPECT_TRUE(b.attachWithIME());
    ime->dispatchInsertText("x", 1);
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(b.text, "x");
    // Only the three successful attaches leave entries. The first gives one, and the other two
    // give a detach and an attach each, five in all; refused calls write nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a attached", "a detached", "a attached", "a detached", "b attached"}));
}

// A field that may close (and be destroyed) when the keyboard goes away, and
// may take another field with it.
class ClosingField : public gx::IMEDelegate {
public:
    ClosingField(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    bool closes = false;
    ClosingField* takesAlong = nullptr;

protected:
    // Logs first, because the name is gone after the delete. Nothing may touch a member once
    // delete this has run. takesAlong may be null, which delete ignores.
    void keyboardDidHide(gx::IMEKeyboardNotificationInfo&) override
    {
        _log->push_back(_name + " did hide");
        if (closes) {
            delete takesAlong;
            delete this;
        }
    }

private:
    std::string _name;
    std::vector<std::string>* _log;
};

// The notice reaches newest first, which deletes middle, the next in line, and then itself. The
// dispatcher's walk has to notice both removals: calling middle would use a dead object, and
// stopping early would miss oldest.
TEST(IMEDispatcher, ADelegateDestroyedByANoticeIsNotToldAgainAndTheRestAre)
{
    std::vector<std::string> log;
    ClosingField oldest("oldest", &log);
    // These two live on the heap because they end through delete. The one on the stack must never
    // have closes set.
    auto* middle = new ClosingField("middle", &log);
    auto* newest = new ClosingField("newest", &log);
    newest->closes = true;
    newest->takesAlong = middle;
    gx::IMEKeyboardNotificationInfo info;
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (std::vector<std::string>{"newest did hide", "oldest did hide"}));
}

TEST(IMEDispatcher, DestroyingTheAttachedReceiverLeavesNoneAttached)
{
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    std::vector<std::string> log;
    Receiver survivor("s", &log);
    {
        Receiver gone("g", &log);
        // The inner scope destroys the receiver while it is still attached, which is the case
        // under test.
        ASSERT_TRUE(gone.attachWithIME());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"g attached"}));  // no detach notice
    // Must be dropped. If the dispatcher still pointed at the destroyed receiver, this call would
    // go through a dangling pointer.
    ime->dispatchInsertText("x", 1);
    EXPECT_EQ(ime->getContentText(), "");
    // The channel is free: another receiver attaches without anyone to ask.
    ASSERT_TRUE(survivor.attachWithIME());
    EXPECT_TRUE(survivor.detachWithIME());
}

}  // namespace
