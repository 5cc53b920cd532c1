// What the machine offers a check that reads one file at several places at
// once: the processors it may run on, and whether the file lies where
// several read streams would slow the reading down.
#pragma once

#include <string>
#include <sys/types.h>

namespace engine {

// The processors this process may run on (its CPU affinity, which taskset
// and cgroups narrow), at least 1.
int usablecpus();

// True when sysfs under `sys` ("/sys" on a running system) reports the
// block device `dev` rotational: its own queue/rotational, or, for a
// partition, which has no queue of its own, that of the disk that holds
// it, reads 1.  False when neither can be read: a file system of no block
// device (tmpfs, overlay, network), or a device sysfs does not know.
bool rotational(dev_t dev, const std::string& sys = "/sys");

// True when bytes [from, to) of the open regular file `fd` stand in the
// page cache (mincore(2)), so that reading them moves no disk head: every
// page of 64 windows of 64 KiB spread evenly over them, the first at `from`
// and the last ending at `to` (every page, when they are fewer bytes than
// that).  False when one is not, or the system cannot tell.
bool incache(int fd, unsigned long long from, unsigned long long to);

// Whether the check should read bytes [from, to) of `fd` as one stream,
// front to back: when the file lies on a rotational disk and is not in the
// page cache as incache() tells, since two streams at two places make the
// head seek between them.  A file in the cache is read in parts whatever
// its disk.
bool onestream(int fd, unsigned long long from, unsigned long long to);

// Tells the kernel that bytes [from, to) of `fd` (to kNoLimit: to the end)
// will be read front to back, so that it reads further ahead.  A hint
// only: nothing is read, and a file that takes no hints is read as well.
void sequential(int fd, unsigned long long from, unsigned long long to);

}  // namespace engine
