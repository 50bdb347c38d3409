#pragma once
// The base of every test that touches the director: its teardown ends the
// director and runs the last frame, which purges it with its scene, view,
// scheduler and dispatcher, so the next test gets a fresh one on demand.
// A fixture with teardown of its own does its part first, then calls
// DirectorFixture::TearDown().

#include <gtest/gtest.h>

#include "runtime/GXDirector.h"

namespace testsupport {

class DirectorFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        gx::Director::getInstance()->end();
        gx::Director::getInstance()->mainLoop();
    }
};

}  // namespace testsupport
