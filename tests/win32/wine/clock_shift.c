/* LD_PRELOAD library for the end-to-end tests: holds the calendar clock's seconds at
 * TOVARIN_CLOCK_SECONDS, so that the saver seeds its generator from a known time.
 *
 * 32-bit Wine reads the real-time clock through the 64-bit-time entry points of glibc
 * (__clock_gettime64, __gettimeofday64); the plain ones are wrapped as well. Only the
 * real-time clock is changed: the monotonic clocks that timers and waits use run on.
 *
 * Built without the C library's headers (no 32-bit development files are needed): the few
 * declarations are written out here, and it links against the 32-bit libc.so.6 that Wine's
 * 32-bit packages bring. */
typedef long long time64;
struct timespec64 {
  time64 tv_sec;
  long long tv_nsec; /* glibc's 64-bit timespec on i386: 32-bit nanoseconds, 32 bits padding */
};
struct timeval64 {
  time64 tv_sec;
  time64 tv_usec;
};
struct timespec32 {
  long tv_sec;
  long tv_nsec;
};
struct timeval32 {
  long tv_sec;
  long tv_usec;
};

extern void* dlsym(void* handle, const char* name);
extern char* getenv(const char* name);
#define RTLD_NEXT ((void*)-1l)
#define CLOCK_REALTIME 0
#define CLOCK_REALTIME_COARSE 5

static int fixed_seconds(time64* seconds) {
  static int state; /* 0 unknown, 1 set, -1 not set */
  static time64 value;
  if (state == 0) {
    const char* text = getenv("TOVARIN_CLOCK_SECONDS");
    state = -1;
    if (text != 0 && *text != 0) {
      value = 0;
      while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
      state = 1;
    }
  }
  if (state == 1) *seconds = value;
  return state == 1;
}

static int is_realtime(int clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

int __clock_gettime64(int clock, struct timespec64* now) {
  static int (*real)(int, struct timespec64*);
  if (real == 0) real = (int (*)(int, struct timespec64*))dlsym(RTLD_NEXT, "__clock_gettime64");
  const int result = real(clock, now);
  if (result == 0 && is_realtime(clock)) fixed_seconds(&now->tv_sec);
  return result;
}

int clock_gettime(int clock, struct timespec32* now) {
  static int (*real)(int, struct timespec32*);
  if (real == 0) real = (int (*)(int, struct timespec32*))dlsym(RTLD_NEXT, "clock_gettime");
  const int result = real(clock, now);
  time64 seconds;
  if (result == 0 && is_realtime(clock) && fixed_seconds(&seconds)) now->tv_sec = (long)seconds;
  return result;
}

int __gettimeofday64(struct timeval64* now, void* zone) {
  static int (*real)(struct timeval64*, void*);
  if (real == 0) real = (int (*)(struct timeval64*, void*))dlsym(RTLD_NEXT, "__gettimeofday64");
  const int result = real(now, zone);
  if (result == 0 && now != 0) fixed_seconds(&now->tv_sec);
  return result;
}

int gettimeofday(struct timeval32* now, void* zone) {
  static int (*real)(struct timeval32*, void*);
  if (real == 0) real = (int (*)(struct timeval32*, void*))dlsym(RTLD_NEXT, "gettimeofday");
  const int result = real(now, zone);
  time64 seconds;
  if (result == 0 && now != 0 && fixed_seconds(&seconds)) now->tv_sec = (long)seconds;
  return result;
}
