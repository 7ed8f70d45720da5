// The serial link to the simulator: discovery, the inter-process lock file,
// line settings, time-limited transport and the exchanges every connection
// needs (identity, watchdog, hardware information). Callers hold
// g_CriticalSection around their exchanges; this layer locks only its own
// small state.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "orvo.h"

class CSimpleCriticalSection;

constexpr size_t DEVICE_PATH_SIZE = 512;
constexpr size_t LOCK_PATH_SIZE = 128;
constexpr int MAX_PORT_NUMBER = 127;

extern std::atomic<long> g_hDevice;         // open port descriptor; -1 = none
extern unsigned int g_nDeviceReadTimeout;   // ms
extern unsigned int g_nDeviceWriteTimeout;  // ms
extern MODEL_INFORMATION g_ModelInfo;
extern HW_INFORMATION g_ModuleHWInfo;
extern unsigned char s_DeviceHWInfo[64];

// A lock file this process holds: its descriptor (flocked) and its path.
struct HeldLockFile {
    int descriptor = -1;
    char path[LOCK_PATH_SIZE] = {};
};

// A port claimed but not yet identified: the terminal (flocked, exclusive)
// and its lock file.
struct PortClaim {
    int descriptor = -1;
    char path[DEVICE_PATH_SIZE] = {};
    HeldLockFile lockFile;
};

// Port management. Why a probe refused its port is kept for
// ORVOGetPortReport() (device/port_report.h).
int DeviceConnect(int port, int attempts);
int FindDevice(int port);
// FindDevice with every probe made through probe (DoFindDevice, or a caller's
// wrapper that takes a lock or gives up, returning 0).
int FindDevice(int port, int (*probe)(int port));
int DoFindDevice(int port);
// DoFindDevice with the identification made under identifyUnder (the library
// lock: the candidate then counts as open); the port and its lock file are
// claimed, and released on failure, outside it.
int DoFindDevice(int port, CSimpleCriticalSection* identifyUnder);
void DeviceClose();
// DeviceClose with the port closed under closeUnder and the lock file
// released after it.
void DeviceClose(CSimpleCriticalSection& closeUnder);
// Closes the open port and hands back its lock file for ReleaseLockFile.
HeldLockFile ClosePort();
bool DeviceIsConnected();
bool DeviceIsAlive();
bool DeviceCheckPath(const char* path);
int DeviceCancelIO();

// Inter-process claim of a port: the lock file (file I/O, never under the
// library lock). ClaimLockFile refuses a lock folder that other users could
// replace and a lock file held by another process; a stale one is taken over.
bool ClaimLockFile(int port, HeldLockFile& held);
void ReleaseLockFile(HeldLockFile& held);
// Looks at the lock folder and the port's lock file without claiming: false
// with the reason when they would refuse the port; true, with a note on a
// stale lock file or "", when not.
bool CheckLockFile(int port, std::string& text);
// ClaimLockFile and ReleaseLockFile on the lock file the open port keeps.
bool LockDeviceFile(int port);
void UnlockDeviceFile();

// Transport (byte counts)
int WriteData(const unsigned char* data, int length, int flags);
int ReadDataEx(unsigned char* buffer, int length, unsigned int timeout);
int ReadData(unsigned char* buffer, int length);
// Waits up to timeout ms for the port to have something to read. False only
// when the wait ran out; a missing port, an error or a hang-up count as
// readable, so the read that follows reports them at once.
bool WaitForInput(unsigned int timeout);
// Drops whatever the device sent and nobody read (a stray byte, a late reply),
// so the next reply read is the answer to the next command.
void FlushInput();
// True when the open port hung up (its device went away), also while its name
// is still listed.
bool DevicePortHungUp();
void SetDeviceTimeoutSetting(unsigned int readTimeout, unsigned int writeTimeout);

// Exchanges
bool IsTargetDevice();
bool WatchDog();
bool GetHWInfo();

// Where ports and lock files live (overridable through the public API).
// Both copy into the caller's buffer; false when the result does not fit.
bool FormatDevicePath(int port, char* out, size_t size);
void DevicePathPrefix(char* out, size_t size);
bool FormatLockFilePath(int port, char* out, size_t size);
bool FormatLockFilePathIn(const std::string& directory, int port, char* out, size_t size);
// The configured lock directory (or the platform's).
std::string LockDirectory();
// Copy of the identified port's path ("" when none).
void CopyDevicePath(char* out, size_t size);
