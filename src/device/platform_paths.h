// The few places where the serial link differs between Linux and macOS.
#pragma once

namespace platform {
const char* DefaultDevicePathFormat();  // "/dev/ttyACM%d" or "/dev/cu.usbmodem%d"
const char* DefaultLockDirectory();     // "/var/lock" or "/private/var/korvalin/lock"
// Creates the lock directory when it is missing.
void EnsureLockDirectory(const char* directory);
// macOS also takes an advisory write lock on the whole port; Linux does not.
bool LockWholePort(int descriptor);
void UnlockWholePort(int descriptor);
// Linux gives a transfer call one time budget for all its waits; macOS gives
// every wait the full time-out.
bool TransferTimeoutIsOneBudget();
// The port scan of FindDevice(-1), each candidate through probe: 1 when a
// device was found.
int ScanForDevice(int (*probe)(int port));

enum class PortWait { Ready, TimedOut, Interrupted, Failed };
// One wait of up to timeoutMs for the port to become readable (or writable).
// Linux uses poll(); macOS select(), since poll() does not work on its ttys.
PortWait WaitOnPort(int descriptor, bool forWriting, int timeoutMs);
// Whether the port reports a hang-up or an error right now (no wait).
bool PortHungUp(int descriptor);

}  // namespace platform
