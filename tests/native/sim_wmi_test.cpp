// WMI property conversion and enumeration in the simulation, held to what
// VariantChangeType and IEnumWbemClassObject::Next do on Windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/sim/sim.h"
#include "platform/wmi.h"
#include "tests/support/fresh_process_test.h"

namespace {

const std::wstring kNs = L"ROOT\\WMI";
const std::wstring kQuery = L"SELECT * FROM Things";

class SimWmi : public FreshProcessTest {
protected:
    // The first object the query hands over.
    plat::WmiObject only(sim::WmiObjectData data) {
        // only() registers a one-object answer for kQuery, connects, runs the query and returns
        // the first object; any step that fails is counted as a test failure.
        sim::WmiQueryAnswer answer;
        answer.objects = {std::move(data)};
        sim::setWmiQuery(kNs, kQuery, answer);
        const plat::WmiLocator locator = plat::WmiLocator::create();
        const plat::WmiService service = locator.connect(kNs);
        plat::WmiEnumerator e;
        // 0 is the success HRESULT.
        EXPECT_EQ(service.execQuery(kQuery, win::kWbemFlagForwardOnlyReturnImmediately, e), 0);
        plat::WmiObject object;
        EXPECT_TRUE(e.next(win::kWbemInfinite, object));
        return object;
    }
};

TEST_F(SimWmi, ConvertedInt32FollowsVariantChangeType) {
    const struct {
        const char* what;
        sim::WmiValue value;
        bool ok;
        // expected is checked only when ok is true.
        std::int32_t expected;
    } cases[] = {
        {"VT_I4", std::int32_t{-7}, true, -7},
        {"VT_I2", std::int16_t{-300}, true, -300},
        {"VT_UI1", std::uint8_t{200}, true, 200},
        {"VT_BOOL true", true, true, -1},
        {"VT_BOOL false", false, true, 0},
        {"VT_R8 2.5 to even", 2.5, true, 2},
        {"VT_R8 3.5 to even", 3.5, true, 4},
        {"VT_R8 -2.5 to even", -2.5, true, -2},
        {"VT_R8 2.6", 2.6, true, 3},
        {"VT_R8 largest", 2147483647.4, true, 2147483647},
        {"VT_R8 too large", 2147483648.0, false, 0},
        {"VT_R8 too small", -2147483649.0, false, 0},
        {"VT_R8 NaN", std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"VT_BSTR blanks and sign", std::wstring(L"  -42 "), true, -42},
        {"VT_BSTR plus", std::wstring(L"+5"), true, 5},
        {"VT_BSTR smallest", std::wstring(L"-2147483648"), true, std::numeric_limits<std::int32_t>::min()},
        {"VT_BSTR too large", std::wstring(L"2147483648"), false, 0},
        {"VT_BSTR trailing letters", std::wstring(L"4x"), false, 0},
        {"VT_BSTR empty", std::wstring(), false, 0},
        {"VT_BSTR sign only", std::wstring(L"-"), false, 0},
        {"VT_NULL", std::monostate{}, false, 0},
    };
    // VT_R8 rounds half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. 2147483647.4 rounds to
    // the int32 maximum, while 2147483648.0 and NaN fail. VT_BOOL true gives -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::WmiObject object = only({{L"V", c.value}});
        // out starts at 12345 and is checked only after a successful conversion.
        std::int32_t out = 12345;
        EXPECT_EQ(object.getConvertedInt32(L"V", out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
        // A property that is missing always fails.
        EXPECT_FALSE(object.getConvertedInt32(L"Missing", out));
        // Only VT_I4 itself is an int32 without conversion.
        EXPECT_EQ(object.getInt32(L"V", out), std::holds_alternative<std::int32_t>(c.value));
    }
}

TEST_F(SimWmi, StringsEndAtTheirFirstNul) {
    // The name holds a NUL at index 3, so getString returns "TZ0".
    const plat::WmiObject object = only({{L"Name", std::wstring(L"TZ0\0junk", 8)}, {L"Number", std::int32_t{3}}});
    std::wstring text = L"old";
    EXPECT_TRUE(object.getString(L"Name", text));
    EXPECT_EQ(text, L"TZ0");
    // A number is not returned as a string.
    EXPECT_FALSE(object.getString(L"Number", text));
}

TEST_F(SimWmi, EnumerationTimesOutAtTheConfiguredIndexAndFailuresGiveNoEnumerator) {
    sim::WmiQueryAnswer answer;
    answer.objects = {{{L"V", std::int32_t{1}}}, {{L"V", std::int32_t{2}}}};
    // timeOutAt = 1 makes the second Next call time out.
    answer.timeOutAt = 1;
    sim::setWmiQuery(kNs, kQuery, answer);
    sim::WmiQueryAnswer failing;
    // The failing query returns E_FAIL and hands out no enumerator, even though it has objects.
    failing.hr = win::kEFail;
    failing.objects = answer.objects;
    sim::setWmiQuery(kNs, L"SELECT * FROM Failing", failing);

    const plat::WmiLocator locator = plat::WmiLocator::create();
    const plat::WmiService service = locator.connect(kNs);
    ASSERT_TRUE(service);
    // An unknown namespace gives an empty service.
    EXPECT_FALSE(locator.connect(L"ROOT\\Unknown"));

    plat::WmiEnumerator e;
    EXPECT_EQ(service.execQuery(L"SELECT * FROM Failing", 0x30, e), win::kEFail);
    EXPECT_FALSE(e);
    // A query with no registered answer returns a negative HRESULT and leaves the enumerator
    // empty.
    EXPECT_LT(service.execQuery(L"SELECT * FROM Nothing", 0x30, e), 0);
    EXPECT_FALSE(e);

    ASSERT_EQ(service.execQuery(kQuery, 0x30, e), 0);
    plat::WmiObject object;
    std::int32_t v = 0;
    ASSERT_TRUE(e.next(4000, object));
    EXPECT_TRUE(object.getInt32(L"V", v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(e.next(4000, object));  // the time-out
    // The time-out clears the object that was passed in.
    EXPECT_FALSE(object);
    // The timeout of every Next call is logged, the call that timed out included.
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>{4000, 4000}));
    // Failed connects are logged along with successful ones.
    EXPECT_EQ(sim::wmiConnectLog(), (std::vector<std::wstring>{kNs, L"ROOT\\Unknown"}));
    // All three executions are logged in order, so kQuery is the third.
    ASSERT_EQ(sim::wmiQueryLog().size(), 3u);
    EXPECT_EQ(sim::wmiQueryLog()[2].wql, kQuery);
    EXPECT_EQ(sim::wmiQueryLog()[2].flags, 0x30);
}

TEST_F(SimWmi, NextTellsATimeOutFromTheEnd) {
    sim::WmiQueryAnswer answer;
    answer.objects = {{{L"V", std::int32_t{1}}}, {{L"V", std::int32_t{2}}}};
    answer.timeOutAt = 1;
    sim::setWmiQuery(kNs, kQuery, answer);
    const plat::WmiLocator locator = plat::WmiLocator::create();
    const plat::WmiService service = locator.connect(kNs);
    plat::WmiEnumerator e;
    ASSERT_EQ(service.execQuery(kQuery, 0x30, e), 0);

    plat::WmiObject object;
    std::int32_t v = 0;
    EXPECT_EQ(e.nextObject(4000, object), plat::WmiNext::Object);
    EXPECT_TRUE(object.getInt32(L"V", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(e.nextObject(4000, object), plat::WmiNext::TimedOut);
    EXPECT_FALSE(object);
    // Late, not lost: the object a time-out held back comes with the next call.
    EXPECT_EQ(e.nextObject(4000, object), plat::WmiNext::Object);
    EXPECT_TRUE(object.getInt32(L"V", v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(e.nextObject(4000, object), plat::WmiNext::End);
    EXPECT_FALSE(object);
    // Four Next calls were made: object, time-out, object, end.
    EXPECT_EQ(sim::wmiNextTimeouts(), (std::vector<std::uint32_t>(4, 4000u)));

    const plat::WmiEnumerator none;
    // An enumerator that never ran a query reports End.
    EXPECT_EQ(none.nextObject(4000, object), plat::WmiNext::End);
}

TEST_F(SimWmi, AStoppedServiceLeavesEveryOldConnectionGoneForGood) {
    sim::WmiQueryAnswer answer;
    answer.objects = {{{L"V", std::int32_t{1}}}, {{L"V", std::int32_t{2}}}};
    sim::setWmiQuery(kNs, kQuery, answer);
    const plat::WmiLocator locator = plat::WmiLocator::create();
    const plat::WmiService old = locator.connect(kNs);
    plat::WmiEnumerator running;
    ASSERT_EQ(old.execQuery(kQuery, 0x30, running), 0);

    sim::stopWmiService();
    plat::WmiObject object;
    long failure = 0;
    // The running enumerator fails with RPC_E_DISCONNECTED, which is written to failure.
    EXPECT_EQ(running.nextObject(4000, object, &failure), plat::WmiNext::Failed);
    EXPECT_EQ(failure, win::kRpcEDisconnected);
    EXPECT_FALSE(object);
    EXPECT_FALSE(locator.connect(kNs)) << "no connection while the service is down";

    sim::startWmiService();
    plat::WmiEnumerator e;
    EXPECT_EQ(old.execQuery(kQuery, 0x30, e), win::kRpcEDisconnected) << "the old proxy stays broken";
    EXPECT_FALSE(e);
    // Only a connection made after the restart works.
    const plat::WmiService fresh = locator.connect(kNs);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh.execQuery(kQuery, 0x30, e), 0);
    EXPECT_EQ(e.nextObject(4000, object), plat::WmiNext::Object);
}

TEST_F(SimWmi, NextFailsWithTheConfiguredCodeAtItsIndex) {
    sim::WmiQueryAnswer answer;
    answer.objects = {{{L"V", std::int32_t{1}}}, {{L"V", std::int32_t{2}}}};
    // failAt = 1 makes the second Next call fail, with failResult as its code.
    answer.failAt = 1;
    answer.failResult = win::kWbemETransportFailure;
    sim::setWmiQuery(kNs, kQuery, answer);
    const plat::WmiService service = plat::WmiLocator::create().connect(kNs);
    plat::WmiEnumerator e;
    ASSERT_EQ(service.execQuery(kQuery, 0x30, e), 0);
    plat::WmiObject object;
    long failure = 0;
    EXPECT_EQ(e.nextObject(4000, object, &failure), plat::WmiNext::Object);
    // The failure is reported as Failed with the configured code, and the object passed in is
    // cleared.
    EXPECT_EQ(e.nextObject(4000, object, &failure), plat::WmiNext::Failed);
    EXPECT_EQ(failure, win::kWbemETransportFailure);
    EXPECT_FALSE(object);
}

}  // namespace
