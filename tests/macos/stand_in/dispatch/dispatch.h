// A stand-in for the part of Apple's dispatch API that the macOS timers use,
// so that src/platform/macos/timers.cpp compiles and runs on Linux (Debian
// has no libdispatch). Declarations follow the documented API; behind them a
// thread per resumed timer source calls the event handler.
#pragma once

#include <cstdint>

typedef void (^dispatch_block_t)(void);
typedef uint64_t dispatch_time_t;

struct dispatch_object_s {
    int references = 1;
    virtual ~dispatch_object_s() = default;
};
typedef dispatch_object_s* dispatch_object_t;

struct dispatch_queue_s : dispatch_object_s {};
typedef dispatch_queue_s* dispatch_queue_t;

struct stand_in_timer;
struct dispatch_source_s : dispatch_object_s {
    stand_in_timer* timer;
    dispatch_source_s();
    ~dispatch_source_s() override;
};
typedef dispatch_source_s* dispatch_source_t;

struct dispatch_source_type_s {
    int kind;
};
typedef const dispatch_source_type_s* dispatch_source_type_t;
extern const dispatch_source_type_s stand_in_timer_type;
#define DISPATCH_SOURCE_TYPE_TIMER (&stand_in_timer_type)

#define DISPATCH_QUEUE_PRIORITY_DEFAULT 0
#define DISPATCH_TIME_NOW (0ull)
#define NSEC_PER_MSEC 1000000ull

dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, unsigned long mask,
                                         dispatch_queue_t queue);
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t start, uint64_t interval, uint64_t leeway);
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler);
void dispatch_resume(dispatch_object_t object);
void dispatch_source_cancel(dispatch_source_t source);
void dispatch_retain(dispatch_object_t object);
void dispatch_release(dispatch_object_t object);

// For the tests: sources created and not yet freed.
int stand_in_live_sources();
