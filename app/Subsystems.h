#pragma once
// The feature folders' part of the program's start-up: page views, services and start modes registered by
// frames, handover, output, import and administration. The program's entry and the real-wiring test both use it,
// so that a test drives the program exactly as it is built.
void InstallSubsystems();
