/*
 * Creates, signals, checks and closes events through the boot services and compares what ran, in
 * which order and at which TPL. RecordNotify is the notify function throughout: it appends the tag
 * and the current TPL to the shared log, and can signal another event or close its own, as its
 * Tagged context says. The tests set that log against return codes and the firmware's own records
 * of events, dispatches and TPL misuse. Raising the TPL before signalling holds notifies back,
 * which is how pending events are tested.
 */
#include "firmware_fixture.h"
#include "platform/efi_guids.h"

namespace fwtest {
namespace {

class EventsTest : public FirmwareTest {
 protected:
  // The Tagged is passed as the notify context by pointer, so it must live as long as the event
  // can still be signalled.
  EFI_EVENT Create(uint32_t type, EFI_TPL tpl, Tagged* t) {
    EFI_EVENT e = nullptr;
    EXPECT_EQ(bs->CreateEvent(type, tpl, RecordNotify, t, &e), EFI_SUCCESS);
    return e;
  }
  EFI_EVENT CreateEx(EFI_TPL tpl, Tagged* t, const EFI_GUID& group) {
    EFI_EVENT e = nullptr;
    EXPECT_EQ(bs->CreateEventEx(EVT_NOTIFY_SIGNAL, tpl, RecordNotify, t, &group, &e), EFI_SUCCESS);
    return e;
  }
  NotifyLog log{};
  // The base class has to boot first, since bs is null until then. A test that boots again must
  // set log.bs again, because RecordNotify reads the TPL through it.
  void SetUp() override {
    FirmwareTest::SetUp();
    log.bs = bs;
  }
};

TEST_F(EventsTest, NotifyRunsBeforeCallbackWhenSignalledTogetherEachAtItsOwnTpl) {
  Tagged cb{&log, "callback"}, nt{&log, "notify"};
  EFI_EVENT c = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &cb);
  EFI_EVENT n = Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &nt);
  // With the TPL raised, both events become pending before either can run. The callback is
  // signalled first, so the order seen below comes from the TPLs and not from the order of
  // signalling.
  EFI_TPL old = bs->RaiseTPL(TPL_HIGH_LEVEL);
  EXPECT_EQ(bs->SignalEvent(c), EFI_SUCCESS);
  EXPECT_EQ(bs->SignalEvent(n), EFI_SUCCESS);
  EXPECT_TRUE(log.calls.empty()) << "nothing runs while the TPL is high";
  bs->RestoreTPL(old);
  // The number after the @ is the TPL inside the notify function: 16 is TPL_NOTIFY and 8 is
  // TPL_CALLBACK.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"notify@16", "callback@8"}));
}

TEST_F(EventsTest, SignalAtApplicationLevelRunsAtOnceAndOnlyOnce) {
  Tagged cb{&log, "cb"};
  EFI_EVENT c = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &cb);
  bs->SignalEvent(c);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"cb@8"}));
  bs->SignalEvent(c);
  EXPECT_EQ(log.calls.size(), 2u) << "a dispatched event can be signalled again";
  // TPL_NOTIFY is above the event's own TPL_CALLBACK, so both signals find it unable to run, and
  // the second adds nothing to the first: two calls so far plus one makes three.
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  bs->SignalEvent(c);
  bs->SignalEvent(c);
  bs->RestoreTPL(old);
  EXPECT_EQ(log.calls.size(), 3u) << "two signals while pending give one notify";
}

TEST_F(EventsTest, NotifyQueuedFromInsideANotify) {
  // A callback that signals a higher-TPL event runs it at once; one that signals another
  // callback-level event finishes first.
  Tagged high{&log, "high"}, second{&log, "second"}, first{&log, "first"};
  EFI_EVENT h = Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &high);
  EFI_EVENT s = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &second);
  // The third member is signal_inside, so h must be created before this. The end mark shows
  // whether the inner notify ran before or after the outer one returned.
  Tagged outer{&log, "outer", h};
  outer.mark_end = true;
  EFI_EVENT o = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &outer);
  first.signal_inside = s;
  first.mark_end = true;
  EFI_EVENT f = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &first);
  bs->SignalEvent(o);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"outer@8", "high@16", "outer-end"}));
  log.calls.clear();
  bs->SignalEvent(f);
  // Both events are at TPL_CALLBACK, so the second waits until the first has returned.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first@8", "first-end", "second@8"}));
  // Clearing the log leaves the firmware's record alone: outer, high, first and second are all in
  // it, and entry 1 is high.
  ASSERT_EQ(fw->driver_calls().size(), 4u);
  EXPECT_EQ(fw->driver_calls()[1].tpl, TPL_NOTIFY);
}

// The firmware's own record of what it dispatched: each notify function with its event, its TPL,
// the host's moment and its begin and end; a notify run inside another ends inside it.
TEST_F(EventsTest, EachNotifyRunIsRecordedWithItsEventTplMomentAndTimes) {
  uint64_t ticks = 0;
  // The clock moves on by one at each reading, so no two readings are equal and the strict
  // comparisons below depend only on the order of the calls.
  fw->SetClock([&ticks] { return ++ticks; });
  Tagged high{&log, "high"};
  EFI_EVENT h = Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &high);
  Tagged outer{&log, "outer", h};
  EFI_EVENT o = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &outer);
  fw->driver_call_log().SetMoment("signal");
  bs->SignalEvent(o);
  const std::vector<sim::DriverCall>& calls = fw->driver_calls();
  ASSERT_EQ(calls.size(), 2u);
  // A call names its event by index into the firmware's list of events, not by handle.
  EXPECT_EQ(fw->events()[calls[0].event].handle, o);
  EXPECT_EQ(fw->events()[calls[1].event].handle, h);
  for (const sim::DriverCall& call : calls) {
    EXPECT_EQ(call.function, reinterpret_cast<const void*>(&RecordNotify));
    EXPECT_EQ(call.moment, "signal");
    EXPECT_TRUE(call.returned);
  }
  EXPECT_EQ(calls[0].tpl, TPL_CALLBACK);
  EXPECT_EQ(calls[1].tpl, TPL_NOTIFY);
  // Together the three comparisons put the inner run strictly inside the outer one: outer start,
  // inner start, inner end, outer end.
  EXPECT_LT(calls[0].sim_start_ns, calls[1].sim_start_ns);
  EXPECT_LT(calls[1].sim_start_ns, calls[1].sim_end_ns);
  EXPECT_LT(calls[1].sim_end_ns, calls[0].sim_end_ns);
}

TEST_F(EventsTest, ClosedEventNeverRuns) {
  Tagged cb{&log, "cb"};
  EFI_EVENT c = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &cb);
  // Keeps the event pending, so that it is closed between its signal and its dispatch. Closing
  // must drop the queued notify.
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  bs->SignalEvent(c);
  EXPECT_EQ(bs->CloseEvent(c), EFI_SUCCESS);
  bs->RestoreTPL(old);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(bs->SignalEvent(c), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CloseEvent(c), EFI_INVALID_PARAMETER);
  // The handle is refused from now on, but the record stays in the list, so the indexes of other
  // events do not shift.
  EXPECT_TRUE(fw->events()[0].closed);
}

TEST_F(EventsTest, NotifyThatClosesItsOwnEventRunsOnce) {
  Tagged once{&log, "once"};
  once.close_self = true;
  EFI_EVENT e = Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &once);
  bs->SignalEvent(e);
  // The notify function closed the event during the first signal, so the handle is already invalid
  // here.
  EXPECT_EQ(bs->SignalEvent(e), EFI_INVALID_PARAMETER);
  EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(EventsTest, GroupMembersAllRunWhenOneIsSignalled) {
  Tagged a{&log, "a"}, b{&log, "b"}, other{&log, "other"};
  EFI_EVENT ea = CreateEx(TPL_CALLBACK, &a, kTestGuidA);
  CreateEx(TPL_NOTIFY, &b, kTestGuidA);
  CreateEx(TPL_NOTIFY, &other, kTestGuidB);
  bs->SignalEvent(ea);
  // Signalling one member queues the whole group, which then runs by TPL: b comes before a,
  // although a was the one signalled. The event in the other group stays out.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b@16", "a@8"}));
}

TEST_F(EventsTest, OlderReadyToBootAndLegacyBootTypesJoinTheirGroups) {
  Tagged rtb_old{&log, "rtb-0x203"}, rtb_group{&log, "rtb-group"}, legacy{&log, "legacy"};
  // No group is given here; the type alone makes the event a member of the ready-to-boot group,
  // next to the one created with its GUID.
  Create(EFI_EVENT_SIGNAL_READY_TO_BOOT, TPL_CALLBACK, &rtb_old);
  CreateEx(TPL_NOTIFY, &rtb_group, gEfiEventReadyToBootGuid);
  Create(EFI_EVENT_SIGNAL_LEGACY_BOOT, TPL_CALLBACK, &legacy);
  fw->SignalReadyToBoot();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rtb-group@16", "rtb-0x203@8"}));
  log.calls.clear();
  fw->SignalLegacyBoot();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"legacy@8"}));
  log.calls.clear();
  fw->SignalReadyToBoot();
  EXPECT_EQ(log.calls.size(), 2u) << "a second ready-to-boot runs the members again";
  // Joining the group does not rewrite the type the caller passed, and the count covers both
  // ready-to-boot signals.
  EXPECT_EQ(fw->events()[0].type, EFI_EVENT_SIGNAL_READY_TO_BOOT);
  EXPECT_EQ(fw->events()[0].dispatched, 2u);
}

TEST_F(EventsTest, CreateRefusesBadArguments) {
  Tagged t{&log, "t"};
  EFI_EVENT e = nullptr;
  // Each row must be refused for its own reason. A notify TPL has to lie strictly between
  // TPL_APPLICATION and TPL_HIGH_LEVEL, and this also holds for the older group types.
  struct Case {
    const char* what;
    uint32_t type;
    EFI_TPL tpl;
    EFI_EVENT_NOTIFY notify;
    EFI_EVENT* out;
  } cases[] = {
      {"null event pointer", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, nullptr},
      {"notify type without a function", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, nullptr, &e},
      {"TPL_APPLICATION", EVT_NOTIFY_SIGNAL, TPL_APPLICATION, RecordNotify, &e},
      {"TPL_HIGH_LEVEL", EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL, RecordNotify, &e},
      {"signal and wait together", EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT, TPL_CALLBACK, RecordNotify,
       &e},
      {"unknown type bits", 0x00000400, TPL_CALLBACK, RecordNotify, &e},
      {"0x203 at TPL_APPLICATION", EFI_EVENT_SIGNAL_READY_TO_BOOT, TPL_APPLICATION, RecordNotify,
       &e},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bs->CreateEvent(c.type, c.tpl, c.notify, &t, c.out), EFI_INVALID_PARAMETER) << c.what;
  }
  EXPECT_EQ(bs->CreateEventEx(EFI_EVENT_SIGNAL_READY_TO_BOOT, TPL_CALLBACK, RecordNotify, &t,
                              &gEfiEventReadyToBootGuid, &e),
            EFI_INVALID_PARAMETER)
      << "an older group type with a group as well";
  EXPECT_EQ(bs->SignalEvent(nullptr), EFI_INVALID_PARAMETER);
  // None of the refused calls may leave an event behind.
  EXPECT_TRUE(fw->events().empty());
  // A timer event is accepted and never fires.
  EXPECT_EQ(bs->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &e),
            EFI_SUCCESS);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(EventsTest, CheckEventReportsAndClearsTheSignal) {
  EFI_EVENT plain = nullptr;
  // Without a notify type, neither a function nor a valid notify TPL is needed.
  ASSERT_EQ(bs->CreateEvent(0, 0, nullptr, nullptr, &plain), EFI_SUCCESS);
  EXPECT_EQ(bs->CheckEvent(plain), EFI_NOT_READY);
  bs->SignalEvent(plain);
  // A successful check uses the signal up, so the next one finds the event not ready.
  EXPECT_EQ(bs->CheckEvent(plain), EFI_SUCCESS);
  EXPECT_EQ(bs->CheckEvent(plain), EFI_NOT_READY);

  Tagged w{&log, "wait"};
  EFI_EVENT wait = Create(EVT_NOTIFY_WAIT, TPL_CALLBACK, &w);
  // The check runs the notify function to give it a chance to signal the event. This one does not,
  // so the answer is still not ready.
  EXPECT_EQ(bs->CheckEvent(wait), EFI_NOT_READY);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"wait@8"})) << "a check runs the wait notify";

  Tagged s{&log, "signal"};
  // An event whose notify runs on signal cannot be polled.
  EXPECT_EQ(bs->CheckEvent(Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &s)), EFI_INVALID_PARAMETER);
}

TEST_F(EventsTest, TplMisuseIsRecordedAndLeavesTheTplAlone) {
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  EXPECT_EQ(old, TPL_APPLICATION);
  // Raising to a lower level is misuse: the call still returns the current TPL but does not change
  // it.
  EXPECT_EQ(bs->RaiseTPL(TPL_CALLBACK), TPL_NOTIFY);
  EXPECT_EQ(fw->event_system().current_tpl(), TPL_NOTIFY);
  // The opposite misuse, restoring to a higher level. Each of the two adds one record, and the
  // valid restore that follows must still work.
  bs->RestoreTPL(TPL_HIGH_LEVEL);
  EXPECT_EQ(fw->tpl_misuse().size(), 2u);
  bs->RestoreTPL(old);
  EXPECT_EQ(fw->event_system().current_tpl(), TPL_APPLICATION);
}

TEST_F(EventsTest, NthCreateEventFails) {
  Tagged t{&log, "t"};
  // The count is shared by both ways of creating an event: the second creation goes through
  // CreateEventEx and is the one that fails. The third succeeds, so the fault strikes once.
  fw->faults().FailNth(sim::Faults::kCreateEvent, 2);
  EFI_EVENT e = nullptr;
  EXPECT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &e), EFI_SUCCESS);
  EXPECT_EQ(bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &kTestGuidA, &e),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &e), EFI_SUCCESS);
  // The failed creation leaves no record, so three calls give two events.
  EXPECT_EQ(fw->events().size(), 2u);
}

}  // namespace
}  // namespace fwtest
