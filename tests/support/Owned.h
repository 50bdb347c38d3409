#pragma once
// Holds the one reference to an engine object that `new` gave a test, and
// releases it when the scope ends, also when a failed assertion leaves the
// test early (a hand-written release() at the end would then never run).
//
//     testsupport::Owned<gx::Scheduler> scheduler(new gx::Scheduler());
//     scheduler->update(0.1f);

namespace testsupport {

template <typename T>
class Owned {
public:
    explicit Owned(T* object) : _object(object) {}
    ~Owned()
    {
        if (_object != nullptr) {
            _object->release();
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    operator T*() const { return _object; }

private:
    T* _object;
};

}  // namespace testsupport
