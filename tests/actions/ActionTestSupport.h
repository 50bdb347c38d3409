#pragma once
// Shared by the action tests: an interval action and an instant action that
// record what is done to them, and a fixture that runs actions on one node
// through its own ActionManager, stepped by hand.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXActionManager.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"
#include "support/DirectorFixture.h"

namespace actiontest {

using Log = std::vector<std::string>;

inline std::string number(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Counts the recording actions alive, so tests can see compositions let go.
inline int& recordersAlive()
{
    static int alive = 0;
    return alive;
}

// An interval action that logs "name.start", "name.update(t)" and "name.stop".
class Recorder : public gx::ActionInterval {
public:
    static Recorder* create(const std::string& name, float duration, Log* log)
    {
        auto* action = new Recorder(name, log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    ~Recorder() override { --recordersAlive(); }

    Recorder* clone() const override { return create(_name, _duration, _log); }
    // The reverse is told apart by a trailing "'".
    Recorder* reverse() const override { return create(_name + "'", _duration, _log); }
    void startWithTarget(gx::Node* target) override
    {
        _log->push_back(_name + ".start");
        ActionInterval::startWithTarget(target);
    }
    void stop() override
    {
        _log->push_back(_name + ".stop");
        ActionInterval::stop();
    }
    void update(float t) override
    {
        _log->push_back(_name + ".update(" + number(t) + ")");
        lastTime = t;
    }

    float lastTime = -1.0f;

private:
    Recorder(std::string name, Log* log) : _name(std::move(name)), _log(log) { ++recordersAlive(); }

    std::string _name;
    Log* _log;
};

// The same for an instant action.
class InstantRecorder : public gx::ActionInstant {
public:
    static InstantRecorder* create(const std::string& name, Log* log)
    {
        auto* action = new InstantRecorder(name, log);
        action->autorelease();
        return action;
    }
    ~InstantRecorder() override { --recordersAlive(); }

    InstantRecorder* clone() const override { return create(_name, _log); }
    InstantRecorder* reverse() const override { return create(_name + "'", _log); }
    void startWithTarget(gx::Node* target) override
    {
        _log->push_back(_name + ".start");
        ActionInstant::startWithTarget(target);
    }
    void stop() override
    {
        _log->push_back(_name + ".stop");
        ActionInstant::stop();
    }
    void update(float t) override { _log->push_back(_name + ".update(" + number(t) + ")"); }

private:
    InstantRecorder(std::string name, Log* log) : _name(std::move(name)), _log(log) { ++recordersAlive(); }

    std::string _name;
    Log* _log;
};

// Releases what the frame autoreleased, as the director does after a frame.
inline void drainPool()
{
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

class ActionFixture : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        manager = new gx::ActionManager();
        node = gx::Node::create();
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        DirectorFixture::TearDown();
        drainPool();
        EXPECT_EQ(recordersAlive(), 0) << "a composition kept or lost a child";
    }

    // Starts the action on the node (not paused), as runAction on a running node does.
    template <typename T>
    T* run(T* action)
    {
        manager->addAction(action, node, false);
        return action;
    }
    void step(float dt) { manager->update(dt); }
    bool running() const { return manager->getNumberOfRunningActionsInTarget(node) > 0; }
    // Steps with each delta in turn; returns the number of steps after which
    // nothing was left running (0 when something still runs).
    int stepAll(const std::vector<float>& dts)
    {
        int done = 0;
        for (size_t i = 0; i < dts.size(); ++i) {
            step(dts[i]);
            if (!running() && done == 0) {
                done = static_cast<int>(i) + 1;
            }
        }
        return done;
    }

    gx::ActionManager* manager = nullptr;
    gx::Node* node = nullptr;
    Log log;
};

}  // namespace actiontest
