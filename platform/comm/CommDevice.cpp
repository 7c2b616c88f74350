// Communication devices over Linux terminals.
//
// The device keeps its own input queue, filled from the terminal whenever any thread drives the
// device (a wait on one of its overlapped operations, a read, a status query). Characters moved
// into the queue are the "new arrivals" that EV_RXCHAR reports; characters already queued and not
// read yet are not reported again, so a waiter does not spin over an unread buffer. Events that
// happen while no WaitCommEvent is pending are remembered and complete the next one at once.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/comm/KernelObjects.h"
#include "platform/comm/LineSettings.h"
#include "platform/comm/LineSpeed.h"
#include "platform/comm/WinComm.h"
#include "platform/rtl/Clock.h"

namespace comm {

namespace {

// Used until SetupComm gives a size, and again when it gives 0.
constexpr DWORD kDefaultQueueSize = 4096;
// How often modem lines, line-error counters and the draining output are looked at while a wait
// wants to hear of their changes (the terminal interface cannot wake a poll for them).
constexpr int kLineStatusPollMs = 50;

// EBUSY and EWOULDBLOCK become access denied because they are how a port held by another opener
// shows itself. An errno without a case of its own ends as ERROR_GEN_FAILURE, so a caller always
// gets a non-zero code for a failure.
DWORD errorFromErrno(int error) {
    switch (error) {
    case ENOENT: case ENXIO: case ENODEV: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EBUSY: case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTTY: case ENOSYS: case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
    }
}

// A modem-line ioctl that the line does not have (a pseudo-terminal) is not a failure here.
bool lineHasNoSuchControl(int error) { return error == ENOTTY || error == EINVAL || error == ENOTSUP; }

// Pairs a rate in bits per second with the termios constant for it; the constant is a code, so the
// two cannot be used for one another.
struct StandardSpeed {
    std::uint32_t rate;
    speed_t code;
};

// The size is written out, so a new entry needs the 30 raised with it; a size larger than the list
// would leave entries with rate 0 at the end.
constexpr std::array<StandardSpeed, 30> kStandardSpeeds{{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// Returns a pointer into the static table, or null for a rate such as 250000 that has no termios
// constant; setState then takes the custom-speed path.
const StandardSpeed* standardSpeed(std::uint32_t rate) {
    for (const auto& speed : kStandardSpeeds) {
        if (speed.rate == rate) return &speed;
    }
    return nullptr;
}

// "\\.\COM3" and "COM3" name /dev/ttyS2; anything else is a device path.
std::string devicePath(std::string name) {
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    // The size test requires at least one character after COM, because all_of is true for an empty
    // range and plain "COM" would otherwise reach the number conversion.
    if (name.size() > 3 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'O' || name[1] == 'o') &&
        (name[2] == 'M' || name[2] == 'm') &&
        std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        // COM numbers start at 1 and ttyS numbers at 0, so COM12 gives /dev/ttyS11. COM0 has no
        // counterpart and falls through as an ordinary path.
        const long number = std::stol(name.substr(3));
        if (number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
    }
    return name;
}

} // namespace

class CommDevice;

// An overlapped operation of a device; completed by the device under its lock.
class CommOperation : public PendingOperation {
public:
    CommOperation(const std::shared_ptr<CommDevice>& device, OVERLAPPED* overlapped,
                  std::shared_ptr<EventObject> event)
        : device_(device), overlapped_(overlapped), event_(std::move(event)) {}

    // Waiters reach the device through its operations: these two overrides forward to it, and do
    // nothing once the device is gone.
    void progress() override;
    void watch(std::vector<WatchedDescriptor>& descriptors, int& sliceMs) override;

    // Runs with the device's lock held. The result goes into the record before the event is set,
    // since a woken thread reads it from there. A read that finishes at once gets here without
    // ever having been attached to the event. Callers drop their reference to the operation only
    // after this returns, so the object outlives the call.
    void complete(DWORD error, DWORD bytes) {
        overlapped_->Internal = error;
        overlapped_->InternalHigh = bytes;
        event_->detach(this);
        event_->set();
    }
    OVERLAPPED* overlapped() const { return overlapped_; }

private:
    // Weak because the device holds its pending operations by shared pointer; a strong pointer
    // back would keep both alive for ever.
    std::weak_ptr<CommDevice> device_;
    // Belongs to the caller and must stay valid until complete has run, as must the event mask or
    // buffer of the derived operations.
    OVERLAPPED* overlapped_;
    std::shared_ptr<EventObject> event_;
};

struct WaitOperation final : CommOperation {
    using CommOperation::CommOperation;
    // Written just before completion with the events found, or with 0 when a mask change ends the
    // wait.
    DWORD* eventMask = nullptr;
};

// A read in flight. The flags and limits are fixed when it starts, from the time-outs then in
// force, so a later SetCommTimeouts does not change a pending read.
struct ReadOperation final : CommOperation {
    using CommOperation::CommOperation;
    std::uint8_t* buffer = nullptr;
    DWORD wanted = 0;
    // Bytes already copied into the buffer; never more than wanted. An aborted read reports this
    // count too.
    DWORD done = 0;
    bool immediate = false;         // return at once with what is there
    bool returnOnFirst = false;     // return as soon as anything is there
    bool hasTotalDeadline = false;
    rtl::Ticks totalDeadline = 0;
    DWORD interval = 0;             // 0: no interval limit
    // Time of the last transfer out of the device's queue into this read, not of arrival on the
    // line. It means something only once done is above 0.
    rtl::Ticks lastByte = 0;
};

// Shared state is guarded by mutex_, which is not recursive: the methods ending in Locked expect
// the caller to hold it and must not call the public ones. Input flows from the terminal through
// pumpLocked into queue_, and from there through advanceReadLocked into the reads. Events flow
// through recordLocked into history_ or straight to the pending wait.
class CommDevice final : public KernelObject, public std::enable_shared_from_this<CommDevice> {
public:
    explicit CommDevice(int descriptor);
    // Operations and waiters may hold the device for a while after its handle is closed, so the
    // descriptor is released here and not in closed(); its number cannot be reused under a thread
    // still polling it.
    ~CommDevice() override { ::close(descriptor_); }
    CommDevice(const CommDevice&) = delete;
    CommDevice& operator=(const CommDevice&) = delete;

    void closed() override;

    // Each returns ERROR_SUCCESS or an error code (ERROR_IO_PENDING for a started operation).
    DWORD setup(DWORD inQueue);
    DWORD getState(DCB& dcb);
    DWORD setState(const DCB& dcb);
    DWORD getTimeouts(COMMTIMEOUTS& timeouts);
    DWORD setTimeouts(const COMMTIMEOUTS& timeouts);
    DWORD setMask(DWORD mask);
    DWORD getMask(DWORD& mask);
    DWORD waitEvent(DWORD* eventMask, OVERLAPPED* overlapped, const std::shared_ptr<EventObject>& event);
    DWORD read(void* buffer, DWORD count, OVERLAPPED* overlapped, const std::shared_ptr<EventObject>& event);
    DWORD write(const void* buffer, DWORD count, DWORD& written);
    DWORD clearError(DWORD& errors, COMSTAT& status);
    DWORD modemStatus(DWORD& status);
    DWORD purge(DWORD flags);
    DWORD escape(DWORD function);
    DWORD transmit(char character);
    // The completion code of an overlapped record of this device, read under the device's lock.
    ULONG_PTR status(const OVERLAPPED* overlapped);

    // Driving by waiters.
    void progress();
    void watch(std::vector<WatchedDescriptor>& descriptors, int& sliceMs);

private:
    // Takes in what the terminal has, compares line state with the last look and records the
    // resulting events. It may complete the pending wait but never touches reads_, which lets
    // settleLocked call it indirectly while going through that list.
    void pumpLocked();
    void settleLocked();
    bool advanceReadLocked(ReadOperation& operation, rtl::Ticks now);
    // Remembers the events of the mask; a pending wait completes at once, whoever drives the device.
    void recordLocked(DWORD events);
    DWORD readModemLinesLocked(int& lines);
    DWORD setModemLine(int line, bool on);

    const int descriptor_;
    std::mutex mutex_;
    bool open_ = true;
    bool failed_ = false;  // the line hung up or the device went away
    // Input taken from the terminal and not yet read. Bytes beyond capacity_ stay in the kernel
    // until a read makes room.
    std::deque<std::uint8_t> queue_;
    DWORD capacity_ = kDefaultQueueSize;
    // The settings last accepted. getState starts from them and lays the terminal's actual state
    // on top; pumpLocked takes fNull and EvtChar from here.
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    DWORD mask_ = 0;
    // Events within mask_ that no wait has been told of yet. Delivering them or setting a new mask
    // empties it.
    DWORD history_ = 0;
    // Line errors gathered since the last clearError, which hands them over and resets them. They
    // are kept whatever the event mask says.
    DWORD errors_ = 0;
    bool hasModemLines_ = false;
    // Line state at the last look, the base against which pumpLocked finds changes. modemStatus
    // leaves it alone, so asking for the status does not swallow an event.
    int modemLines_ = 0;
    bool hasCounters_ = false;
    serial_icounter_struct counters_{};
    // Set by a successful transmission and cleared when the output is seen empty, so each drain
    // gives one EV_TXEMPTY and an idle line gives none.
    bool txDraining_ = false;
    // At most one wait is pending at a time; waitEvent refuses a second.
    std::shared_ptr<WaitOperation> wait_;
    std::vector<std::shared_ptr<ReadOperation>> reads_;
};

void CommOperation::progress() {
    if (auto device = device_.lock()) device->progress();
}

void CommOperation::watch(std::vector<WatchedDescriptor>& descriptors, int& sliceMs) {
    if (auto device = device_.lock()) device->watch(descriptors, sliceMs);
}

// The two ioctls both probe for support and take the starting values, so changes are counted from
// the opening of the device. A pseudo-terminal without modem lines or counters simply has those
// checks left out later.
CommDevice::CommDevice(int descriptor) : descriptor_(descriptor) {
    int lines = 0;
    hasModemLines_ = ::ioctl(descriptor_, TIOCMGET, &lines) == 0;
    modemLines_ = lines;
    hasCounters_ = ::ioctl(descriptor_, TIOCGICOUNT, &counters_) == 0;
    // What the line carries at open, as the host's driver would report it.
    dcb_.DCBlength = sizeof(DCB);
    dcb_.fBinary = 1;
    dcb_.fDtrControl = DTR_CONTROL_ENABLE;
    dcb_.fRtsControl = RTS_CONTROL_ENABLE;
    dcb_.XonLim = 2048;
    dcb_.XoffLim = 512;
    dcb_.XonChar = 0x11;
    dcb_.XoffChar = 0x13;
}

// Ends everything pending with ERROR_OPERATION_ABORTED so that no waiter sleeps on. With open_
// false, pumpLocked stops reading and watch offers no descriptor, although the object may live on.
void CommDevice::closed() {
    std::lock_guard guard(mutex_);
    open_ = false;
    if (wait_) wait_->complete(ERROR_OPERATION_ABORTED, 0);
    wait_.reset();
    for (auto& operation : reads_) operation->complete(ERROR_OPERATION_ABORTED, operation->done);
    reads_.clear();
    // Give the port free at once; the descriptor itself goes when the last waiter has let go.
    ::ioctl(descriptor_, TIOCNXCL);
    ::flock(descriptor_, LOCK_UN);
}

DWORD CommDevice::setup(DWORD inQueue) {
    std::lock_guard guard(mutex_);
    // Bytes already queued are kept even when the new capacity is smaller; pumpLocked then takes
    // nothing more until reads have brought the queue below it.
    capacity_ = inQueue > 0 ? inQueue : kDefaultQueueSize;
    return ERROR_SUCCESS;
}

DWORD CommDevice::getState(DCB& dcb) {
    std::lock_guard guard(mutex_);
    termios settings{};
    if (::tcgetattr(descriptor_, &settings) != 0) return errorFromErrno(errno);
    std::uint32_t rate = 0;
    if (!readLineSpeed(descriptor_, rate)) return errorFromErrno(errno);
    // The order matters: the remembered settings come first, then the speed and the frame as the
    // terminal really has them overwrite their fields.
    dcb = dcb_;
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = rate;
    dcbFromLineSettings(settings, dcb);
    return ERROR_SUCCESS;
}

DWORD CommDevice::setState(const DCB& dcb) {
    // Equal XON and XOFF characters are refused only when software flow control is asked for in
    // either direction; otherwise those fields are not used and may hold anything. The whole check
    // comes before the line is touched.
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
        dcb.StopBits > TWOSTOPBITS || ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(mutex_);
    termios settings{};
    // The present settings are the starting point, so whatever the DCB does not cover keeps its
    // value.
    if (::tcgetattr(descriptor_, &settings) != 0) return errorFromErrno(errno);
    lineSettingsFromDcb(dcb, settings);
    const StandardSpeed* speed = standardSpeed(dcb.BaudRate);
    ::cfsetispeed(&settings, speed ? speed->code : B38400);
    ::cfsetospeed(&settings, speed ? speed->code : B38400);
    if (::tcsetattr(descriptor_, TCSANOW, &settings) != 0) return errorFromErrno(errno);
    // A rate without a termios constant is set in two steps: B38400 goes in with the other
    // settings as a valid placeholder, then the real rate replaces it. The other order would let
    // tcsetattr overwrite the custom rate.
    if (!speed && !setLineSpeed(descriptor_, dcb.BaudRate)) return errorFromErrno(errno);
    // Remembered only once the terminal has accepted the frame and speed, so a refused request
    // leaves the old DCB in place.
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(DCB);
    if (DWORD error = setModemLine(TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE)) return error;
    // Under handshake the RTS line belongs to flow control and is not set by hand. Of the other
    // modes only RTS_CONTROL_ENABLE raises it.
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE) {
        if (DWORD error = setModemLine(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE)) return error;
    }
    return ERROR_SUCCESS;
}

// A line the terminal does not have counts as set, so settings that name DTR or RTS also work on a
// pseudo-terminal. Takes no lock itself; setState and escape call it with the lock held.
DWORD CommDevice::setModemLine(int line, bool on) {
    if (::ioctl(descriptor_, on ? TIOCMBIS : TIOCMBIC, &line) == 0 || lineHasNoSuchControl(errno))
        return ERROR_SUCCESS;
    return errorFromErrno(errno);
}

DWORD CommDevice::getTimeouts(COMMTIMEOUTS& timeouts) {
    std::lock_guard guard(mutex_);
    timeouts = timeouts_;
    return ERROR_SUCCESS;
}

DWORD CommDevice::setTimeouts(const COMMTIMEOUTS& timeouts) {
    // MAXDWORD for both the interval and the multiplier asks for a bounded wait for the first
    // character, which needs a real constant.
    if (timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts.ReadTotalTimeoutConstant == MAXDWORD)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(mutex_);
    timeouts_ = timeouts;
    return ERROR_SUCCESS;
}

// Events remembered under the old mask are dropped, so the next wait reports only what happens
// from now on.
DWORD CommDevice::setMask(DWORD mask) {
    std::lock_guard guard(mutex_);
    mask_ = mask;
    history_ = 0;
    // A pending wait ends with no events when the mask changes.
    if (wait_) {
        *wait_->eventMask = 0;
        wait_->complete(ERROR_SUCCESS, sizeof(DWORD));
        wait_.reset();
    }
    return ERROR_SUCCESS;
}

DWORD CommDevice::getMask(DWORD& mask) {
    std::lock_guard guard(mutex_);
    mask = mask_;
    return ERROR_SUCCESS;
}

// Completes at once when something is remembered, otherwise leaves a pending operation behind. A
// zero mask is refused because such a wait could never be satisfied.
DWORD CommDevice::waitEvent(DWORD* eventMask, OVERLAPPED* overlapped, const std::shared_ptr<EventObject>& event) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    if (mask_ == 0 || wait_ || eventMask == nullptr) return ERROR_INVALID_PARAMETER;
    // No wait is pending here, so anything found now lands in history_ and is seen by the test
    // that follows.
    pumpLocked();
    if (history_ != 0 || failed_) {
        *eventMask = history_;
        history_ = 0;
        // After a hang-up, remembered events are still delivered first; only a wait with nothing
        // left to report fails, and it leaves the overlapped record untouched.
        if (failed_ && *eventMask == 0) return ERROR_GEN_FAILURE;
        overlapped->Internal = ERROR_SUCCESS;
        overlapped->InternalHigh = sizeof(DWORD);
        event->set();
        return ERROR_SUCCESS;
    }
    wait_ = std::make_shared<WaitOperation>(shared_from_this(), overlapped, event);
    wait_->eventMask = eventMask;
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    // The event is reset before the operation is attached, while the lock keeps any completion
    // out; a reset after that point could wipe out the signal.
    event->reset();
    event->attach(wait_);
    return ERROR_IO_PENDING;
}

// Turns the time-outs into rules for one read, then tries to satisfy it at once. Only a read that
// cannot finish yet joins reads_ and returns ERROR_IO_PENDING.
DWORD CommDevice::read(void* buffer, DWORD count, OVERLAPPED* overlapped, const std::shared_ptr<EventObject>& event) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    auto operation = std::make_shared<ReadOperation>(shared_from_this(), overlapped, event);
    operation->buffer = static_cast<std::uint8_t*>(buffer);
    operation->wanted = count;
    const auto& t = timeouts_;
    const rtl::Ticks now = rtl::Clock::current().ticks();
    // Interval MAXDWORD with both totals zero means no waiting: the read succeeds with whatever is
    // queued, even nothing.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        operation->immediate = true;
    } else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD) {
        // Interval and multiplier both MAXDWORD: wait up to the constant for the first byte, then
        // return with what is there. The multiplier is a marker here and takes no part in the
        // deadline.
        operation->returnOnFirst = true;
        operation->hasTotalDeadline = true;
        operation->totalDeadline = now + t.ReadTotalTimeoutConstant;
    } else {
        if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
            operation->hasTotalDeadline = true;
            // The multiplier is widened to Ticks before it is multiplied. With multiplier 10,
            // constant 100 and 20 bytes wanted the deadline is 300 ticks from now. If both totals
            // are zero there is no deadline at all.
            operation->totalDeadline =
                now + rtl::Ticks(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
        }
        if (t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD) operation->interval = t.ReadIntervalTimeout;
    }
    pumpLocked();
    // The record and event are prepared before the first attempt, because completion overwrites
    // the one and sets the other.
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    event->reset();
    if (advanceReadLocked(*operation, now)) {
        // Internal now holds the outcome written by complete: success, or ERROR_GEN_FAILURE for a
        // line that failed with nothing to deliver.
        return static_cast<DWORD>(overlapped->Internal);
    }
    reads_.push_back(operation);
    event->attach(operation);
    return ERROR_IO_PENDING;
}

// Runs to the end before returning, even for an overlapped call. The lock is held only to read the
// time-outs and to note the draining output, so other threads can take in input while this one
// waits for room.
DWORD CommDevice::write(const void* buffer, DWORD count, DWORD& written) {
    rtl::Ticks deadline = 0;
    bool limited = false;
    {
        std::lock_guard guard(mutex_);
        if (!open_) return ERROR_INVALID_HANDLE;
        if (timeouts_.WriteTotalTimeoutMultiplier != 0 || timeouts_.WriteTotalTimeoutConstant != 0) {
            limited = true;
            deadline = rtl::Clock::current().ticks() + rtl::Ticks(timeouts_.WriteTotalTimeoutMultiplier) * count +
                       timeouts_.WriteTotalTimeoutConstant;
        }
    }
    written = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // The descriptor does not block, so a full output buffer shows as EAGAIN and leads to a poll
    // for room. The deadline is looked at only then: a write that keeps making progress is not cut
    // short.
    while (written < count) {
        const ssize_t n = ::write(descriptor_, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return errorFromErrno(errno);
        // Minus one makes poll wait without limit, the case when no write time-out is set.
        int slice = -1;
        if (limited) {
            const rtl::Ticks now = rtl::Clock::current().ticks();
            if (now >= deadline) break;  // a write time-out completes with what went out
            slice = sliceFor(deadline - now);
        }
        pollfd polled{descriptor_, POLLOUT, 0};
        ::poll(&polled, 1, slice);
    }
    std::lock_guard guard(mutex_);
    if (written > 0) txDraining_ = true;
    return ERROR_SUCCESS;
}

DWORD CommDevice::clearError(DWORD& errors, COMSTAT& status) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    // Brings the errors and the queue up to date first, and settles pending reads so that bytes
    // they take are not counted as waiting.
    pumpLocked();
    settleLocked();
    errors = errors_;
    errors_ = 0;
    status = COMSTAT{};
    // Input can sit in two places, the device's queue and the terminal's own buffer, and the count
    // covers both. With 4096 bytes queued and 100 left in the terminal it is 4196.
    int waitingInKernel = 0;
    if (!failed_ && ::ioctl(descriptor_, FIONREAD, &waitingInKernel) != 0) waitingInKernel = 0;
    status.cbInQue = static_cast<DWORD>(queue_.size()) + static_cast<DWORD>(std::max(waitingInKernel, 0));
    int waitingOut = 0;
    if (!failed_ && ::ioctl(descriptor_, TIOCOUTQ, &waitingOut) == 0) status.cbOutQue = static_cast<DWORD>(waitingOut);
    return ERROR_SUCCESS;
}

// A terminal without modem lines answers with success and every line off.
DWORD CommDevice::readModemLinesLocked(int& lines) {
    lines = 0;
    if (!hasModemLines_) return ERROR_SUCCESS;
    if (::ioctl(descriptor_, TIOCMGET, &lines) == 0) return ERROR_SUCCESS;
    return errorFromErrno(errno);
}

DWORD CommDevice::modemStatus(DWORD& status) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    int lines = 0;
    if (DWORD error = readModemLinesLocked(lines)) return error;
    status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((lines & TIOCM_RNG) ? MS_RING_ON : 0) | ((lines & TIOCM_CD) ? MS_RLSD_ON : 0);
    return ERROR_SUCCESS;
}

DWORD CommDevice::purge(DWORD flags) {
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    // Writes complete before WriteFile returns, so there is never a write to abort.
    if (flags & PURGE_RXABORT) {
        // Bytes copied so far stay in the caller's buffer, and their count goes into the record
        // with the abort code.
        for (auto& operation : reads_) operation->complete(ERROR_OPERATION_ABORTED, operation->done);
        reads_.clear();
    }
    if (flags & PURGE_RXCLEAR) {
        // Both places that hold input must be emptied; clearing the queue alone would let the next
        // pump bring old bytes in from the terminal.
        queue_.clear();
        if (!failed_) ::tcflush(descriptor_, TCIFLUSH);
    }
    if ((flags & PURGE_TXCLEAR) && !failed_) ::tcflush(descriptor_, TCOFLUSH);
    return ERROR_SUCCESS;
}

DWORD CommDevice::escape(DWORD function) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    int result = 0;
    switch (function) {
    case SETXOFF: result = ::tcflow(descriptor_, TCOOFF); break;
    case SETXON: result = ::tcflow(descriptor_, TCOON); break;
    // These four return directly because setModemLine has its own treatment of missing lines; the
    // other cases share the check after the switch.
    case SETRTS: return setModemLine(TIOCM_RTS, true);
    case CLRRTS: return setModemLine(TIOCM_RTS, false);
    case SETDTR: return setModemLine(TIOCM_DTR, true);
    case CLRDTR: return setModemLine(TIOCM_DTR, false);
    case SETBREAK: result = ::ioctl(descriptor_, TIOCSBRK); break;
    case CLRBREAK: result = ::ioctl(descriptor_, TIOCCBRK); break;
    default: return ERROR_INVALID_PARAMETER;
    }
    // errno is looked at only when the call failed, as it holds an old value otherwise.
    return result == 0 || lineHasNoSuchControl(errno) ? ERROR_SUCCESS : errorFromErrno(errno);
}

// Sends one character without waiting: a full output buffer gives ERROR_COUNTER_TIMEOUT, and only
// an interrupted call is tried again.
DWORD CommDevice::transmit(char character) {
    std::lock_guard guard(mutex_);
    if (!open_) return ERROR_INVALID_HANDLE;
    for (;;) {
        if (::write(descriptor_, &character, 1) == 1) {
            txDraining_ = true;
            return ERROR_SUCCESS;
        }
        if (errno != EINTR) return errno == EAGAIN ? ERROR_COUNTER_TIMEOUT : errorFromErrno(errno);
    }
}

// complete fills the record under the same lock, so a caller that sees a finished status here
// finds the byte count already written.
ULONG_PTR CommDevice::status(const OVERLAPPED* overlapped) {
    std::lock_guard guard(mutex_);
    return overlapped->Internal;
}

// The entry for waiting threads. Pumping comes first so that settling works on the newest input
// and line state.
void CommDevice::progress() {
    std::lock_guard guard(mutex_);
    pumpLocked();
    settleLocked();
}

// Adds the descriptor to poll and shortens the sleep to the nearest moment at which something must
// be looked at again. A closed or failed device adds nothing.
void CommDevice::watch(std::vector<WatchedDescriptor>& descriptors, int& sliceMs) {
    std::lock_guard guard(mutex_);
    if (!open_ || failed_) return;
    // A negative slice stands for no limit. From -1 a limit of 50 gives 50; from 20 it leaves 20.
    auto shorten = [&sliceMs](int limit) { sliceMs = sliceMs < 0 ? limit : std::min(sliceMs, limit); };
    // A full queue leaves the rest in the terminal: watching for input then would never sleep, so
    // the wait looks again now and then for room made by a reader.
    const bool full = queue_.size() >= capacity_;
    // With an empty event set poll still reports a hang-up or an error.
    descriptors.push_back({descriptor_, static_cast<short>(full ? 0 : POLLIN)});
    if (full) shorten(kLineStatusPollMs);
    if (wait_ && ((hasModemLines_ && (mask_ & (EV_CTS | EV_DSR | EV_RLSD | EV_RING))) ||
                  (hasCounters_ && (mask_ & (EV_ERR | EV_BREAK))) || (txDraining_ && (mask_ & EV_TXEMPTY))))
        shorten(kLineStatusPollMs);
    const rtl::Ticks now = rtl::Clock::current().ticks();
    for (const auto& operation : reads_) {
        if (operation->hasTotalDeadline)
            shorten(sliceFor(operation->totalDeadline > now ? operation->totalDeadline - now : 0));
        // The interval limit runs only after the first byte, so a read with nothing yet adds no
        // wake-up for it.
        if (operation->interval != 0 && operation->done > 0) {
            const rtl::Ticks due = operation->lastByte + operation->interval;
            shorten(sliceFor(due > now ? due - now : 0));
        }
    }
}

void CommDevice::pumpLocked() {
    if (!open_ || failed_) return;
    DWORD events = 0;
    std::uint8_t chunk[4096];
    while (queue_.size() < capacity_) {
        // Never asks for more than the queue can take: with capacity 4096 and 4000 queued it reads
        // at most 96 bytes, and the rest stays in the terminal.
        const std::size_t room = std::min<std::size_t>(capacity_ - queue_.size(), sizeof chunk);
        const ssize_t n = ::read(descriptor_, chunk, room);
        if (n > 0) {
            const std::size_t before = queue_.size();
            for (ssize_t index = 0; index < n; ++index) {
                const std::uint8_t byte = chunk[index];
                // A dropped null byte reaches neither the queue nor the event-character test, and
                // a chunk of nothing but nulls reports no EV_RXCHAR.
                if (dcb_.fNull && byte == 0) continue;
                if (byte == static_cast<std::uint8_t>(dcb_.EvtChar)) events |= EV_RXFLAG;
                queue_.push_back(byte);
            }
            if (queue_.size() > before) events |= EV_RXCHAR;
            // The event marks the crossing, not the level. A capacity of 4096 puts the mark at
            // 3276: going from 3000 to 3300 reports it, while going from 3300 to 3400 does not.
            const std::size_t mark = capacity_ * 8 / 10;
            if (before < mark && queue_.size() >= mark) events |= EV_RX80FULL;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // End of input on a terminal: the line hung up or the device went away.
        failed_ = true;
        errors_ |= CE_IOE;
        events |= EV_ERR;
        break;
    }
    if (!failed_ && hasModemLines_) {
        int lines = 0;
        if (::ioctl(descriptor_, TIOCMGET, &lines) == 0) {
            // Exclusive or leaves just the bits that differ from the last look. CTS, DSR and
            // carrier report both directions; the ring line reports only its rise.
            const int changed = lines ^ modemLines_;
            if (changed & TIOCM_CTS) events |= EV_CTS;
            if (changed & TIOCM_DSR) events |= EV_DSR;
            if (changed & TIOCM_CD) events |= EV_RLSD;
            if ((changed & TIOCM_RNG) && (lines & TIOCM_RNG)) events |= EV_RING;
            modemLines_ = lines;
        }
    }
    if (!failed_ && hasCounters_) {
        serial_icounter_struct now{};
        if (::ioctl(descriptor_, TIOCGICOUNT, &now) == 0) {
            // Counters are compared for difference, not size, so a wrap-around still shows.
            // Several errors between two looks merge into one flag.
            if (now.frame != counters_.frame) { errors_ |= CE_FRAME; events |= EV_ERR; }
            if (now.parity != counters_.parity) { errors_ |= CE_RXPARITY; events |= EV_ERR; }
            if (now.overrun != counters_.overrun) { errors_ |= CE_OVERRUN; events |= EV_ERR; }
            if (now.buf_overrun != counters_.buf_overrun) { errors_ |= CE_RXOVER; events |= EV_ERR; }
            if (now.brk != counters_.brk) { errors_ |= CE_BREAK; events |= EV_BREAK; }
            counters_ = now;
        }
    }
    if (!failed_ && txDraining_) {
        int waitingOut = 0;
        // If the terminal cannot tell how much is left, the output counts as drained; otherwise a
        // wait for EV_TXEMPTY might never end.
        if (::ioctl(descriptor_, TIOCOUTQ, &waitingOut) != 0 || waitingOut == 0) {
            txDraining_ = false;
            events |= EV_TXEMPTY;
        }
    }
    recordLocked(events);
}

void CommDevice::recordLocked(DWORD events) {
    // Events outside the mask are dropped here and cannot turn up after a later SetCommMask.
    history_ |= events & mask_;
    if (wait_ && history_ != 0) {
        *wait_->eventMask = history_;
        history_ = 0;
        wait_->complete(ERROR_SUCCESS, sizeof(DWORD));
        wait_.reset();
    }
}

void CommDevice::settleLocked() {
    // recordLocked has already served a wait whose events occurred, so what mainly remains is a
    // failed line whose mask does not include EV_ERR: that wait ends with ERROR_GEN_FAILURE
    // instead of sleeping on.
    if (wait_ && (history_ != 0 || failed_)) {
        *wait_->eventMask = history_;
        const bool anything = history_ != 0;
        history_ = 0;
        wait_->complete(anything ? ERROR_SUCCESS : ERROR_GEN_FAILURE, anything ? sizeof(DWORD) : 0);
        wait_.reset();
    }
    const rtl::Ticks now = rtl::Clock::current().ticks();
    // The operation completes inside the predicate and is erased afterwards, so the list still
    // owns it while complete runs.
    std::erase_if(reads_, [&](const auto& operation) { return advanceReadLocked(*operation, now); });
}

// Moves queued input into the read; completes it when its rule says so. True when completed.
bool CommDevice::advanceReadLocked(ReadOperation& operation, rtl::Ticks now) {
    // Taking from a full queue makes room for what the terminal still holds.
    for (;;) {
        // Takes the smaller of what is missing and what is queued. For 10 wanted and 6 queued it
        // takes 6, pumps, and goes round again for up to 4 more. A read of 0 bytes takes nothing
        // and counts as finished below.
        const DWORD take = std::min<DWORD>(operation.wanted - operation.done, static_cast<DWORD>(queue_.size()));
        if (take == 0) break;
        std::copy_n(queue_.begin(), take, operation.buffer + operation.done);
        queue_.erase(queue_.begin(), queue_.begin() + take);
        operation.done += take;
        operation.lastByte = now;
        if (operation.done == operation.wanted) break;
        pumpLocked();
    }
    // A read ended by a time limit is a success with however many bytes it has, possibly none.
    // With an interval of 20 and the last transfer at tick 1000 it ends from tick 1020 on,
    // provided it holds at least one byte.
    bool finished = operation.done == operation.wanted || operation.immediate ||
                    (operation.returnOnFirst && operation.done > 0) ||
                    (operation.hasTotalDeadline && now >= operation.totalDeadline) ||
                    (operation.interval != 0 && operation.done > 0 && now >= operation.lastByte + operation.interval);
    // On a failed line, bytes already received are delivered as a short successful read; the error
    // goes to a read that gets nothing.
    if (!finished && failed_) {
        if (operation.done == 0) {
            operation.complete(ERROR_GEN_FAILURE, 0);
            return true;
        }
        finished = true;
    }
    if (finished) operation.complete(ERROR_SUCCESS, operation.done);
    return finished;
}

namespace {

std::shared_ptr<CommDevice> findDevice(HANDLE file) {
    auto device = findObjectAs<CommDevice>(file);
    if (!device) SetLastError(ERROR_INVALID_HANDLE);
    return device;
}

// Turns a device code into the BOOL convention. ERROR_IO_PENDING also gives FALSE, with that code
// as the last error, which is how a caller learns that its operation has started.
BOOL answer(DWORD error) {
    if (error == ERROR_SUCCESS) return TRUE;
    SetLastError(error);
    return FALSE;
}

// The event of an overlapped record, or a private one for a call without a record.
struct OperationTarget {
    OVERLAPPED* overlapped;
    std::shared_ptr<EventObject> event;
    // Stands in for the missing record. The overlapped pointer then points into this same object,
    // so a prepared target must not be copied or moved, and must live until the operation
    // completes.
    OVERLAPPED own{};
};

bool prepareTarget(OperationTarget& target, OVERLAPPED* overlapped) {
    if (overlapped) {
        target.overlapped = overlapped;
        target.event = findObjectAs<EventObject>(overlapped->hEvent);
        // A caller's record has to name a real event, since that is what completion signals and
        // what waiters drive the device through.
        if (!target.event) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    }
    target.overlapped = &target.own;
    target.event = std::make_shared<EventObject>(true, false);
    return true;
}

// A call without an overlapped record waits here for its operation to complete.
DWORD finishWithoutRecord(CommDevice& device, OperationTarget& target, DWORD started) {
    if (started == ERROR_IO_PENDING) {
        // The wait has no limit of its own: the operation's time-outs, an event, a failure or the
        // closing of the device ends it. Leaving earlier would destroy a record the device may
        // still write to.
        waitForEvents({target.event}, false, INFINITE);
        started = static_cast<DWORD>(device.status(target.overlapped));
    }
    return started;
}

} // namespace

} // namespace comm

using comm::CommDevice;

HANDLE CreateFileW(const char* fileName, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD creationDisposition, DWORD,
                   HANDLE) {
    if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
        SetLastError(fileName == nullptr ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = comm::devicePath(fileName);
    // O_NONBLOCK keeps the open from waiting for a carrier and gives the EAGAIN on which the read
    // and write loops rely. O_NOCTTY keeps the port from becoming the process's controlling
    // terminal.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A serial device node without its hardware fails with EIO: there is no such port.
        SetLastError(errno == EIO ? ERROR_FILE_NOT_FOUND : comm::errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Callers work out the error code in the argument, before close can change errno.
    auto fail = [descriptor](DWORD error) {
        ::close(descriptor);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };
    // Only terminals are communication devices.
    if (!::isatty(descriptor)) return fail(ERROR_FILE_NOT_FOUND);
    // A port has one user at a time: the lock keeps out other openers of this layer (root too),
    // exclusive mode keeps out every other unprivileged opener.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return fail(ERROR_ACCESS_DENIED);
    ::ioctl(descriptor, TIOCEXCL);
    // The host's driver never edits the byte stream; the terminal's line discipline must not either.
    termios settings{};
    if (::tcgetattr(descriptor, &settings) != 0) return fail(comm::errorFromErrno(errno));
    // The frame stays as the line had it; software flow stays off until the settings ask for it.
    DCB current{};
    comm::dcbFromLineSettings(settings, current);
    current.fOutX = 0;
    current.fInX = 0;
    comm::lineSettingsFromDcb(current, settings);
    if (::tcsetattr(descriptor, TCSANOW, &settings) != 0) return fail(comm::errorFromErrno(errno));
    try {
        return comm::registerObject(std::make_shared<CommDevice>(descriptor));
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// The W form takes a narrow string here as well, so no conversion is needed between the two.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    return CreateFileW(fileName, desiredAccess, shareMode, securityAttributes, creationDisposition, flagsAndAttributes,
                       templateFile);
}

BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD) {
    const auto device = comm::findDevice(file);
    return device ? comm::answer(device->setup(inQueue)) : FALSE;
}

BOOL GetCommState(HANDLE file, DCB* dcb) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!dcb) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->getState(*dcb));
}

BOOL SetCommState(HANDLE file, const DCB* dcb) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!dcb) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->setState(*dcb));
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!timeouts) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->getTimeouts(*timeouts));
}

BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!timeouts) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->setTimeouts(*timeouts));
}

BOOL SetCommMask(HANDLE file, DWORD eventMask) {
    const auto device = comm::findDevice(file);
    return device ? comm::answer(device->setMask(eventMask)) : FALSE;
}

BOOL GetCommMask(HANDLE file, DWORD* eventMask) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!eventMask) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->getMask(*eventMask));
}

BOOL WaitCommEvent(HANDLE file, DWORD* eventMask, OVERLAPPED* overlapped) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    comm::OperationTarget target;
    if (!comm::prepareTarget(target, overlapped)) return FALSE;
    DWORD result = device->waitEvent(eventMask, target.overlapped, target.event);
    // Without a record the call must not return while pending, because target lives on this stack
    // frame.
    if (!overlapped) result = comm::finishWithoutRecord(*device, target, result);
    return comm::answer(result);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped) {
    if (bytesRead) *bytesRead = 0;
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!buffer && bytesToRead > 0) return comm::answer(ERROR_INVALID_PARAMETER);
    comm::OperationTarget target;
    if (!comm::prepareTarget(target, overlapped)) return FALSE;
    DWORD result = device->read(buffer, bytesToRead, target.overlapped, target.event);
    if (!overlapped) result = comm::finishWithoutRecord(*device, target, result);
    // Filled only for a read that is already complete. A pending read leaves 0 here, and its count
    // comes from GetOverlappedResult.
    if (result == ERROR_SUCCESS && bytesRead) *bytesRead = static_cast<DWORD>(target.overlapped->InternalHigh);
    return comm::answer(result);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, OVERLAPPED* overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!buffer && bytesToWrite > 0) return comm::answer(ERROR_INVALID_PARAMETER);
    comm::OperationTarget target;
    if (!comm::prepareTarget(target, overlapped)) return FALSE;
    DWORD written = 0;
    const DWORD result = device->write(buffer, bytesToWrite, written);
    // The write is over by now, so the record is filled in directly and the event set for failures
    // as well; a wait on it returns whatever the outcome.
    target.overlapped->Internal = result;
    target.overlapped->InternalHigh = written;
    target.event->set();
    if (result == ERROR_SUCCESS && bytesWritten) *bytesWritten = written;
    return comm::answer(result);
}

BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!overlapped) return comm::answer(ERROR_INVALID_PARAMETER);
    // Drives the device once, so a caller that only polls with wait set to FALSE still sees its
    // operation move forward.
    device->progress();
    ULONG_PTR status = device->status(overlapped);
    if (status == STATUS_PENDING) {
        if (!wait) return comm::answer(ERROR_IO_INCOMPLETE);
        const auto event = comm::findObjectAs<comm::EventObject>(overlapped->hEvent);
        if (!event) return comm::answer(ERROR_INVALID_PARAMETER);
        // The status decides, not the event: if the event is signalled while the record is still
        // pending, the wait starts again.
        while (status == STATUS_PENDING) {
            comm::waitForEvents({event}, false, INFINITE);
            status = device->status(overlapped);
        }
    }
    // Filled for failed operations as well, so an aborted read still tells how many bytes it had
    // received.
    if (bytesTransferred) *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
    return comm::answer(static_cast<DWORD>(status));
}

BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* status) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    DWORD lineErrors = 0;
    COMSTAT lineStatus{};
    // Works on local copies so that either output pointer may be null. The errors are cleared in
    // the device even when the caller does not ask for them.
    const DWORD result = device->clearError(lineErrors, lineStatus);
    if (result == ERROR_SUCCESS) {
        if (errors) *errors = lineErrors;
        if (status) *status = lineStatus;
    }
    return comm::answer(result);
}

BOOL GetCommModemStatus(HANDLE file, DWORD* modemStatus) {
    const auto device = comm::findDevice(file);
    if (!device) return FALSE;
    if (!modemStatus) return comm::answer(ERROR_INVALID_PARAMETER);
    return comm::answer(device->modemStatus(*modemStatus));
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
    const auto device = comm::findDevice(file);
    return device ? comm::answer(device->purge(flags)) : FALSE;
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
    const auto device = comm::findDevice(file);
    return device ? comm::answer(device->escape(function)) : FALSE;
}

BOOL TransmitCommChar(HANDLE file, char character) {
    const auto device = comm::findDevice(file);
    return device ? comm::answer(device->transmit(character)) : FALSE;
}
