#pragma once
// Holds the one reference to an engine object that `new` gave a test, and
// releases it when the scope ends, also when a failed assertion leaves the
// test early (a hand-written release() at the end would then never run).
// `retained` takes a reference of the test's own to an object others hold;
// `reset` gives it up early, where the moment it goes is what a test checks.
//
//     testsupport::Owned<gx::Scheduler> scheduler(new gx::Scheduler());
//     scheduler->update(0.1f);
//     auto kept = testsupport::retained(node->getGrid());  // outlives the node's hold

namespace testsupport {

template <typename T>
class Owned {
public:
    explicit Owned(T* object) : _object(object) {}
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    void reset()
    {
        if (_object != nullptr) {
            _object->release();
            _object = nullptr;
        }
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    operator T*() const { return _object; }

private:
    T* _object;
};

template <typename T>
Owned<T> retained(T* object)
{
    object->retain();
    return Owned<T>(object);
}

}  // namespace testsupport
