#pragma once
// The host's class library foundation: the root object, persistent objects and components
// (ownership and free notification), lists, string lists, collections, streams, threads and the
// main-thread hand-off.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"

// ---- Root object

// Base of the class library's objects. `Free` runs BeforeDestruction before the destructors, as
// the host's destructor chain does; objects made with NewObject have had AfterConstruction run.
//
// Thread safety: as the derived class says.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // Runs once the most derived constructor has finished (NewObject calls it).
    virtual void AfterConstruction() {}
    // Runs before the first destructor (Free calls it).
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete.
    void Free();

    // The class's name without namespaces, e.g. "TStringList".
    String ClassName() const;
    template <class T>
    bool InheritsFrom() const { return dynamic_cast<const T*>(this) != nullptr; }
};

// Creates an object and runs its AfterConstruction, as the host's constructor call does.
template <class T, class... Args>
T* NewObject(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

// Frees the object (null is allowed) and clears the pointer first.
template <class T>
void FreeAndNil(T*& object) {
    T* old = object;
    object = nullptr;
    if (old) old->Free();
}

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TThreadMethod = std::function<void()>;
using TThreadProcedure = std::function<void()>;

// ---- Threads

using TThreadID = std::uint64_t;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread running Execute.
//
// Creation: C++ cannot run code after the derived constructor, so a thread created not suspended
// starts in AfterConstruction: make it with NewObject<TMyThread>(...), or create it suspended
// and call Start. Destruction: stop a running thread with Free (Terminate and WaitFor run before
// any destructor); with FreeOnTerminate the thread deletes itself after Execute and OnTerminate.
//
// The main thread (the one that ran the program's start-up) serves Synchronize and Queue
// requests in CheckSynchronize; WaitFor on the main thread serves them too, and nothing else.
//
// Thread safety: Terminate, Terminated, Finished, FatalException, ThreadID may be called from any
// thread; Start, WaitFor and the setters from the thread that owns the object.
class TThread : public TObject {
public:
    explicit TThread(bool createSuspended = false);
    ~TThread() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Starts a thread created suspended. Raises EThread when it already runs or ran.
    void Start();
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits for Execute (and OnTerminate) to end; returns ReturnValue.
    int WaitFor();
    bool Finished() const;
    bool Started() const { return started_; }
    bool Suspended() const { return !started_; }

    TThreadID ThreadID() const { return threadId_.load(); }
    TThreadPriority Priority() const { return priority_; }
    void SetPriority(TThreadPriority priority);
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    int ReturnValue() const { return returnValue_.load(); }
    // The exception that escaped Execute, if any (empty otherwise).
    std::exception_ptr FatalException() const;

    // Runs on the main thread after Execute, before the thread ends.
    TNotifyEvent OnTerminate;

    // Runs `method` on the main thread and waits for it; an exception it raises is raised again
    // in the caller. On the main thread it runs at once.
    void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
    static void Synchronize(TThread* thread, const TThreadMethod& method);
    // Hands `method` to the main thread without waiting, after the requests already waiting. On the
    // main thread it runs at once (ForceQueue always queues).
    void Queue(const TThreadMethod& method) { Queue(this, method); }
    static void Queue(TThread* thread, const TThreadMethod& method);
    static void ForceQueue(TThread* thread, const TThreadMethod& method);
    // Drops the queued (not yet run) requests that `thread` made.
    static void RemoveQueuedEvents(TThread* thread);

    // The platform clock's sleep (virtual in tests).
    static void Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

    static bool CurrentThreadIsMain();
    static TThreadID MainThreadID();
    static TThreadID CurrentThreadID();

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate through Synchronize.
    virtual void DoTerminate();
    void SetReturnValue(int value) { returnValue_ = value; }

private:
    void run();
    void waitServingSynchronizeOnly() noexcept;

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
    std::atomic<TThreadID> threadId_{0};
    bool createSuspended_;
    bool started_ = false;
    bool launched_ = false;      // guarded by the hand-off lock
    bool finished_ = false;      // guarded by the hand-off lock
    TThreadPriority priority_ = tpNormal;
    std::exception_ptr fatalException_;  // written by the thread before finished_
};

// Runs the Synchronize and Queue requests waiting for the main thread, in the order they were
// made, waiting up to `timeoutMs` on the platform clock for the first when none is there. Call on
// the main thread only (elsewhere it returns false). Returns true when something ran. Requests
// are taken one at a time, so a request that waits for a thread (WaitFor) serves that thread's
// later requests; those that arrive during the call wait for the next. An exception raised by a
// queued request leaves this call after that request; the requests behind it stay queued.
bool CheckSynchronize(int timeoutMs = 0);

// The hook a request calls (from the requesting thread) so that the main thread wakes up and calls
// CheckSynchronize; the window system's message loop installs it. Returns the previous hook.
std::function<void()> SetWakeMainThread(std::function<void()> hook);

// ---- Persistent objects

// An object whose state can be copied from another with Assign.
//
// Thread safety: the owning thread only.
class TFiler;

class TPersistent : public TObject {
public:
    // Copies `source` into this object; the default asks `source` to AssignTo this and raises
    // EConvertError "Cannot assign a TSource to a TDest" when neither knows the other (or
    // `source` is null: "nil").
    virtual void Assign(TPersistent* source);
    virtual String GetNamePath();
    // The properties the object stores and reads itself, besides its published ones.
    virtual void DefineProperties(TFiler*) {}

protected:
    virtual void AssignTo(TPersistent* dest);
    virtual TPersistent* GetOwner() { return nullptr; }
    [[noreturn]] void AssignError(TPersistent* source);
};

// ---- Stored properties
//
// What a window resource holds for one property: a sequence of values, as the class library's
// binary form writes them (a set is vaSet, its element names and an empty name).
enum TValueType { vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary,
                  vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String };

struct TStoredValue {
    TValueType Type = vaNull;
    String Text;             // strings, identifiers, set elements (an empty one ends a set)
    std::int64_t Number = 0; // integers
};

struct TStoredProperty {
    String Name;
    std::vector<TStoredValue> Values;
};

// Reads one stored property's values, in order. Reading past them or reading a value of another
// kind raises EReadError "Invalid property value".
class TReader {
public:
    explicit TReader(const std::vector<TStoredValue>& values) : values_(values) {}
    TValueType NextValue() const;
    TValueType ReadValue();
    bool ReadBoolean();
    String ReadIdent();
    String ReadString();
    std::int64_t ReadInteger();
    // A set element's name; empty at the end of the set.
    String ReadStr();
    // The bytes of a binary value.
    String ReadBinary();
    bool EndOfValues() const { return position_ >= values_.size(); }

private:
    const TStoredValue& take();
    const std::vector<TStoredValue>& values_;
    std::size_t position_ = 0;
};

// Collects the values an object writes for one of its own properties.
class TWriter {
public:
    void WriteBoolean(bool value) { Values.push_back({value ? vaTrue : vaFalse, "", 0}); }
    void WriteIdent(const String& value) { Values.push_back({vaIdent, value, 0}); }
    void WriteString(const String& value) { Values.push_back({vaString, value, 0}); }
    void WriteInteger(std::int64_t value) { Values.push_back({vaInt32, "", value}); }
    void WriteBinary(const String& bytes) { Values.push_back({vaBinary, bytes, 0}); }
    std::vector<TStoredValue> Values;
};

using TReaderProc = std::function<void(TReader*)>;
using TWriterProc = std::function<void(TWriter*)>;

// Passed to DefineProperties: an object names the properties it reads (and, when it has data,
// writes) itself.
class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const String& name, TReaderProc readData, TWriterProc writeData, bool hasData) = 0;
};

// ---- Components

enum class TComponentStateItem {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups,
    csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;
inline constexpr auto csLoading = TComponentStateItem::csLoading;
inline constexpr auto csReading = TComponentStateItem::csReading;
inline constexpr auto csWriting = TComponentStateItem::csWriting;
inline constexpr auto csDestroying = TComponentStateItem::csDestroying;
inline constexpr auto csDesigning = TComponentStateItem::csDesigning;
inline constexpr auto csUpdating = TComponentStateItem::csUpdating;
inline constexpr auto csFreeNotification = TComponentStateItem::csFreeNotification;

enum TOperation { opInsert, opRemove };

// A named part of a program, owned by another component.
//
// Ownership, in one place:
// - A component created with an owner is inserted into the owner's Components; the owner frees
//   every component it owns when it is freed (the most recently inserted first).
// - Freeing a component (Free, or delete) marks it and its owned components csDestroying, tells
//   every component that asked through FreeNotification (Notification opRemove), frees its owned
//   components and leaves its owner, whose Notification(opRemove) reaches the owner's other
//   components. Free does all this while the object is whole, before any destructor runs;
//   `delete` does it from TComponent's destructor, where only TComponent's Notification is seen.
// - Insertion into an owner sends Notification(opInsert) the same way.
// - A component created while its owner is loading starts in csLoading | csReading; the owner's
//   EndLoad calls Loaded on its loading components and then on itself.
//
// Thread safety: the main thread only.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    void BeforeDestruction() override;

    TComponent* Owner() const { return owner_; }
    const String& Name() const { return name_; }
    // Raises EComponentError for a name that is not an identifier or that another component of
    // the same owner has (compared without case).
    virtual void SetName(const String& name);
    std::intptr_t Tag() const { return tag_; }
    void SetTag(std::intptr_t tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    TComponentState ComponentState() const { return state_; }
    // The owned component of that name (without case), or null.
    TComponent* FindComponent(const String& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();
    // Marks this component and those it owns csDestroying.
    void Destroying();

    // Asks to be told (Notification opRemove) when `component` is freed; the link goes both ways.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Loading scope: BeginLoad sets csLoading and csReading; EndLoad clears csReading and calls
    // Loaded on the owned components still loading, then on this one.
    void BeginLoad();
    void EndLoad();

    TNotifyEvent OnDestroy;   // not called by the class itself; for descendants that need one

protected:
    // Clears csLoading. Descendants finish their set-up here.
    virtual void Loaded();
    // Told of insertions into and removals from the owner, and of freed components this one
    // asked about; passes the message on to the components this one owns.
    virtual void Notification(TComponent* component, TOperation operation);
    TPersistent* GetOwner() override { return owner_; }
    void SetComponentStateItem(TComponentStateItem item, bool on);

private:
    void releaseEverything();
    void removeFreeNotifications();

    TComponent* owner_ = nullptr;
    String name_;
    std::intptr_t tag_ = 0;
    TComponentState state_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    bool released_ = false;
};

bool IsValidIdent(const String& ident);

// ---- Lists

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of untyped pointers. Index errors raise EListError "List index out of bounds (n)".
//
// Thread safety: the owning thread only.
class TList : public TObject {
public:
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);          // index it had, -1 when absent
    void* Extract(void* item);
    int IndexOf(void* item) const;
    void Clear() { items_.clear(); }
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    void Pack();                     // removes null entries
    void Sort(const std::function<int(void*, void*)>& compare);
    int Count() const { return static_cast<int>(items_.size()); }
    void SetCount(int count);
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity) { items_.reserve(static_cast<std::size_t>(capacity)); }
    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }
    std::vector<void*>::const_iterator begin() const { return items_.begin(); }
    std::vector<void*>::const_iterator end() const { return items_.end(); }

private:
    void check(int index) const;
    std::vector<void*> items_;
};

// A list of pointers behind a lock, for lists that several threads share.
//
// Thread safety: every member may be called from any thread; the list LockList returns is the
// caller's until UnlockList.
class TThreadList : public TObject {
public:
    void Add(void* item);
    void Remove(void* item);
    void Clear();
    TList* LockList();
    void UnlockList();
    // With dupIgnore (the default) Add leaves an item already present alone.
    TDuplicates Duplicates = dupIgnore;

private:
    std::recursive_mutex lock_;
    TList list_;
};

// A list of objects; with OwnsObjects (the default) it frees the objects it drops.
class TObjectList : public TObject {
public:
    explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    ~TObjectList() override;
    int Add(TObject* item);
    void Insert(int index, TObject* item);
    void Delete(int index);
    int Remove(TObject* item);
    TObject* Extract(TObject* item);
    int IndexOf(TObject* item) const;
    void Clear();
    int Count() const { return list_.Count(); }
    TObject* Get(int index) const { return static_cast<TObject*>(list_.Get(index)); }
    TObject* operator[](int index) const { return Get(index); }
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool value) { ownsObjects_ = value; }

private:
    TList list_;
    bool ownsObjects_;
};

// ---- Streams

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };
inline constexpr TSeekOrigin soBeginning = TSeekOrigin::soBeginning;
inline constexpr TSeekOrigin soCurrent = TSeekOrigin::soCurrent;
inline constexpr TSeekOrigin soEnd = TSeekOrigin::soEnd;
// Origins of the 32-bit Seek.
inline constexpr int soFromBeginning = 0;
inline constexpr int soFromCurrent = 1;
inline constexpr int soFromEnd = 2;

// A sequence of bytes with a position.
//
// Thread safety: one thread at a time.
class TStream : public TObject {
public:
    // Reads/writes up to `count` bytes at the position; returns how many were moved.
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // Moves the position; returns the new one. A descendant overrides one of the two forms (and
    // writes `using TStream::Seek;`): each defaults to the other, as the host's streams do, so
    // Position and Size work with either.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    // Origins soFromBeginning, soFromCurrent, soFromEnd.
    virtual std::int32_t Seek(std::int32_t offset, int origin);

    std::int64_t Position() { return Seek(std::int64_t(0), soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size);

    // All or nothing: raise EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies `count` bytes from `source`'s position; 0 copies all of `source` from its start.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);

    // Convenience for fixed-size values in the machine's byte order.
    template <class T>
    T ReadValue() {
        T value{};
        ReadBuffer(&value, sizeof value);
        return value;
    }
    template <class T>
    void WriteValue(const T& value) { WriteBuffer(&value, sizeof value); }

private:
    bool seekDefaulting_ = false;  // breaks the loop when a descendant overrides neither Seek
};

// A stream over bytes in memory.
class TCustomMemoryStream : public TStream {
public:
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void* Memory() { return data_.data(); }
    const void* Memory() const { return data_.data(); }
    void SaveToStream(TStream* stream);
    // Replaces the file whole (see SaveFileContents): never a cut file, never through another's link.
    void SaveToFile(const String& fileName);

protected:
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    void SetSize(std::int64_t size) override;
    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const String& fileName);
};

class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const TBytes& bytes = {});
    TBytes Bytes() const { return TBytes(data_.begin(), data_.end()); }
};

class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const String& data = {});
    String DataString() const { return String(data_.begin(), data_.end()); }
    // Up to `count` bytes from the position.
    String ReadString(std::int32_t count);
    void WriteString(const String& text);
};

// File open modes: one access mode or'ed with one share mode, or fmCreate.
enum : std::uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// A stream over a file. Creating raises EFCreateError 'Cannot create file "name". reason', opening
// EFOpenError 'Cannot open file "name". reason'. Share modes are accepted and not enforced: Linux
// has no mandatory sharing locks.
class TFileStream : public TStream {
public:
    TFileStream(const String& fileName, std::uint16_t mode);
    ~TFileStream() override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    using TStream::Seek;
    void SetSize(std::int64_t size) override;
    const String& FileName() const { return fileName_; }

private:
    String fileName_;
    int handle_ = -1;
};
// TResourceStream belongs to the resource table and is declared with it.

// ---- String lists

// An ordered list of strings, each with an optional object.
// Abstract: a descendant provides Get, GetCount, Insert, Delete and Clear (and may keep objects
// through GetObject/PutObject). Text joins lines with CR LF after each line; setting it splits at
// CR LF, CR or LF. Names/Values read "name=value" lines.
//
// Thread safety: the owning thread only.
class TStrings : public TPersistent {
public:
    virtual String Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Insert(int index, const String& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Put(int index, const String& s);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual int Add(const String& s);
    virtual int AddObject(const String& s, TObject* object);
    void InsertObject(int index, const String& s, TObject* object);
    virtual int IndexOf(const String& s) const;
    virtual void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Append(const String& s) { Add(s); }
    void AddStrings(const TStrings& strings);
    void AddStrings(const std::vector<String>& strings);
    void Assign(TPersistent* source) override;
    void Assign(const TStrings& source) { Assign(const_cast<TStrings*>(&source)); }
    bool Equals(const TStrings& other) const;

    int Count() const { return GetCount(); }
    String Strings(int index) const { return Get(index); }
    void SetStrings(int index, const String& s) { Put(index, s); }
    String operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }
    int IndexOfObject(TObject* object) const;

    String Names(int index) const;
    String Values(const String& name) const;
    // An empty value removes the line.
    void SetValues(const String& name, const String& value);
    String ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const String& value);
    int IndexOfName(const String& name) const;

    String Text() const;
    void SetText(const String& text);
    String CommaText() const;
    void SetCommaText(const String& text);
    String DelimitedText() const;
    void SetDelimitedText(const String& text);
    char Delimiter = ',';
    char QuoteChar = '"';
    char NameValueSeparator = '=';
    bool StrictDelimiter = false;
    String LineBreak = "\r\n";

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // A UTF-8 byte-order mark at the start is skipped.
    virtual void LoadFromStream(TStream* stream);
    void LoadFromFile(const String& fileName);
    virtual void SaveToStream(TStream* stream) const;
    // Replaces the file whole (see SaveFileContents): never a cut file, never through another's link.
    void SaveToFile(const String& fileName) const;

    std::vector<String> ToVector() const;

protected:
    // Told when updating begins (true) and ends (false).
    virtual void SetUpdateState(bool updating);
    // Without case unless the descendant says otherwise.
    virtual int CompareStrings(const String& a, const String& b) const;
    [[noreturn]] void Error(const String& message, int data) const;

private:
    int updateCount_ = 0;
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
    ~TStringList() override;

    String Get(int index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    // Raises EStringListError "Operation not allowed on sorted list" when sorted.
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    void Put(int index, const String& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    // Sorted: at its place; a duplicate is ignored (dupIgnore, returning the existing index),
    // accepted, or refused with EStringListError "String list does not allow duplicates".
    int AddObject(const String& s, TObject* object) override;
    int Add(const String& s) override { return AddObject(s, nullptr); }
    int IndexOf(const String& s) const override;
    void Exchange(int index1, int index2) override;

    // Binary search of a sorted list: true when found; `index` is where `s` is or would go.
    bool Find(const String& s, int& index) const;
    virtual void Sort();
    void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool value) { ownsObjects_ = value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const String& a, const String& b) const override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        String text;
        TObject* object = nullptr;
    };
    void checkIndex(int index) const;
    void insertItem(int index, const String& s, TObject* object);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

// ---- Collections

class TCollection;

// An item of a collection; creating it with a collection adds it there, freeing it removes it.
//
// Thread safety: the owning thread only.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return collection_; }
    void SetCollection(TCollection* collection);
    int Index() const;
    void SetIndex(int index);
    int ID() const { return id_; }
    virtual String DisplayName() const;

protected:
    // Tells the collection (Update) that this item, or with `allItems` every item, changed.
    void Changed(bool allItems);
    TPersistent* GetOwner() override;

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

// An owned list of items made by one factory (the host's item class).
class TCollection : public TPersistent {
public:
    using TItemFactory = std::function<TCollectionItem*(TCollection*)>;
    explicit TCollection(TItemFactory makeItem);
    template <class Item>
    static TItemFactory ItemClass() {
        return [](TCollection* collection) -> TCollectionItem* { return new Item(collection); };
    }
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;
    TCollectionItem* operator[](int index) const { return Items(index); }
    TCollectionItem* FindItemID(int id) const;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void Assign(TPersistent* source) override;

    // Called after a change: `item` changed, or null when the whole collection did.
    std::function<void(TCollectionItem* item)> OnUpdate;

protected:
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem* item);
    void removeItem(TCollectionItem* item);

    TItemFactory makeItem_;
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

// A collection whose owner (for name paths and notifications) is given.
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* owner, TItemFactory makeItem) : TCollection(std::move(makeItem)), owner_(owner) {}

protected:
    TPersistent* GetOwner() override { return owner_; }

private:
    TPersistent* owner_;
};
