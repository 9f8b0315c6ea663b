// A fresh temporary data directory with one workstation on it, on the fake
// clock, with message boxes that record what they show; the directory goes
// with everything in it at the end. Header-only (the directory itself comes
// from tempdir.cpp), so that the Qt tests can use it too.
#pragma once

#include "support/fake_boxes.h"
#include "support/fake_clock.h"
#include "support/tempdir.h"
#include "support/workstation.h"

namespace tavlex::test {

// The first base of a test environment: made before the workstation on it,
// removed after the workstation has closed its files.
struct TempDataDir {
  TempDir dir;
};

// The parameters stand in for a clock with hooks of its own, the Qt event
// pump or the Qt message boxes; the plain TestEnv below fits most tests.
template <class ClockT = util::FakeClock, class PumpT = FakeEventPump, class BoxesT = FakeMessageBoxes>
struct TestEnvOf : TempDataDir, WorkstationOf<ClockT, PumpT> {
  TestEnvOf() : WorkstationOf<ClockT, PumpT>(dir.str()) {}

  BoxesT boxes;
};

using TestEnv = TestEnvOf<>;

// A test's workstation on a directory the test did not make here (a board
// made by another program, a copy).
using FakeWorkstation = WorkstationOf<util::FakeClock, FakeEventPump>;

}  // namespace tavlex::test
