/*
 * Checks that a function installed in a Hook can be called until the handle that install()
 * returned removes it. The tests end a handle by scope, reset, move or release and then look at
 * whether the slot is empty. The last one also covers removal from inside the running function and
 * a handle that outlives its slot.
 */
#include "platform/hook.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using plat::Hook;
using plat::HookHandle;

TEST(Hook, AnInstalledFunctionIsCalledUntilItsHandleGoes) {
    Hook<int(int)> slot;
    EXPECT_FALSE(slot);
    EXPECT_THROW(slot(1), std::bad_function_call);
    {
        HookHandle h = slot.install([](int v) { return v * 2; });
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot(21), 42);
    }
    EXPECT_FALSE(slot);
}

TEST(Hook, AnOlderHandleDoesNotRemoveALaterInstall) {
    Hook<int()> slot;
    std::optional<HookHandle> first{slot.install([] { return 1; })};
    HookHandle second = slot.install([] { return 2; });
    // The second install has already replaced the first function, so this reset must leave the
    // slot alone.
    first.reset();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot(), 2);
    second.reset();
    EXPECT_FALSE(slot);
}

TEST(Hook, MovedHandlesRemoveOnceAndReleaseKeepsTheFunction) {
    Hook<void()> slot;
    int calls = 0;
    HookHandle a = slot.install([&] { ++calls; });
    HookHandle b = std::move(a);
    EXPECT_FALSE(a);
    a.reset();   // moved from: removes nothing
    ASSERT_TRUE(slot);
    slot();
    EXPECT_EQ(calls, 1);
    // A released handle has given up the removal, so the reset after it changes nothing.
    b.release();
    b.reset();
    EXPECT_TRUE(slot);
}

TEST(Hook, TheCallSurvivesItsOwnRemovalAndAHandleOutlivesTheSlot) {
    auto slot = std::make_unique<Hook<int()>>();
    HookHandle h;
    auto owned = std::make_shared<int>(7);
    h = slot->install([&h, owned] {
        h.reset();        // the installer goes while its function runs
        return *owned;    // the function's captures are still alive
    });
    // From here the captured copy alone keeps the 7 alive.
    owned.reset();
    EXPECT_EQ((*slot)(), 7);
    EXPECT_FALSE(*slot);
    HookHandle late = slot->install([] { return 0; });
    slot.reset();
    late.reset();   // the slot went first: nothing to remove, nothing touched
}
