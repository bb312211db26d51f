// The body of every Lua userdata that stands for a compiled object.
#pragma once

#include <cstdint>
#include <memory>

namespace tether::impl {

class GenericClass;

// What a checked record keeps to learn that its object went: a liveness token (its object's
// own, or its source record's), stored in the userdata right behind the record.
using Liveness = std::weak_ptr<const void>;

// Whether a liveness token was given: an empty one is none, an expired one still is one.
inline bool IsToken(const Liveness& _liveness)
{
    const Liveness none;
    return _liveness.owner_before(none) || none.owner_before(_liveness);
}

class CustomLuaVariable
{
public:
    // Marks our records among other userdata of the same size.
    static constexpr uint16_t RecordTag = 0x7E7A;
    // The userdata sizes of a record: without a token behind it, with one, and with two (an
    // element of a list that is a part of something: its own token and its list's).
    static constexpr size_t PlainSize = 32;
    static constexpr size_t TetheredSize = PlainSize + sizeof(Liveness);
    static constexpr size_t ElementSize = TetheredSize + sizeof(Liveness);

    CustomLuaVariable(bool _owned, bool _const, GenericClass* _class, void* _object)
        : CustomLuaVariable(_owned, _const, _class, _object, _owned)
    {
    }
    CustomLuaVariable(bool _owned, bool _const, GenericClass* _class, void* _object, bool _made_by_lua)
        : m_Object(_object), m_Class(_class), m_Owned(_owned), m_Const(_const), m_MadeByLua(_made_by_lua)
    {
    }
    // A copy is a view of the record for one call, on the C++ stack or in a new userdata: the
    // tokens stay behind the original, and so does what the original keeps.
    CustomLuaVariable(const CustomLuaVariable& _other)
        : m_Object(_other.m_Object), m_Class(_other.m_Class), m_Owned(_other.m_Owned), m_Const(_other.m_Const),
          m_End(_other.m_End), m_MadeByLua(_other.m_MadeByLua), m_Cache(_other.m_Cache)
    {
    }
    CustomLuaVariable& operator=(const CustomLuaVariable&) = delete;

    void SetObject(void* _object) { m_Object = _object; }
    void* GetObject() const { return m_Object; }
    GenericClass* GetClass() const { return m_Class; }
    // Whether Lua deletes the object, and shows so (see IsShownOwned): both move together but
    // for a counted object's record, whose Adopt moves only what it shows.
    void SetOwnedAndShown(bool _owned) { m_Owned = m_MadeByLua = _owned; }
    bool IsOwned() const { return m_Owned != 0; }
    // A record of storage that other owners share (a pooled text) stays read-only for good:
    // SetConst leaves it so, and __const reports it.
    void SetConst(bool _const)
    {
        if (!IsConstForGood())
            m_Const = _const ? 1 : 0;
    }
    bool IsConst() const { return m_Const != 0; }
    void SetConstForGood() { m_Const = ConstForGood; }
    bool IsConstForGood() const { return m_Const == ConstForGood; }
    bool HasTag() const { return m_Tag == RecordTag; }

    // What __get_typeex calls owned. For a counted object, whose record holds a count whoever
    // made it, this is whether Lua made it and kept it; Adopt moves it as it moves ownership.
    void SetMadeByLua(bool _made) { m_MadeByLua = _made; }
    bool IsShownOwned() const { return m_MadeByLua != 0; }

    // A tethered record checks on every use the tokens kept behind it (only in its userdata,
    // never in a copy): its object's own, or the one of the record it was borrowed from; an
    // element of a list also its list's.
    bool IsTethered() const { return m_Follows != Nothing; }
    // _of_source: the token is the source's, whose part the record's object is; an object the
    // record owns beside it (a copy) is still the record's to delete once the token expired.
    void SetTethered(bool _of_source = false) { m_Follows = _of_source ? SourceToken : OwnToken; }
    // The record stands for an element while its element's token and its list's both stand.
    void SetTetheredToElement() { m_Follows = ElementTokens; }
    bool WatchesOwnToken() const { return m_Follows == OwnToken; }
    bool WatchesList() const { return m_Follows == ElementTokens; }
    Liveness& GetLiveness() { return *reinterpret_cast<Liveness*>(this + 1); }
    // The list's token of an element's record (WatchesList).
    Liveness& GetListLiveness() { return *(reinterpret_cast<Liveness*>(this + 1) + 1); }
    // Whether what it watches still stands for its object.
    bool WatchedStands()
    {
        if (GetLiveness().expired())
            return false;
        return !WatchesList() || !IsToken(GetListLiveness()) || !GetListLiveness().expired();
    }
    // Lets go of the tokens it watches; from then on it watches nothing.
    void ForgetTokens()
    {
        if (!IsTethered())
            return;
        if (WatchesList())
            std::destroy_at(&GetListLiveness());
        std::destroy_at(&GetLiveness());
        m_Follows = Nothing;
    }
    // A record's end is one state: it stands for its object until the object goes, which its
    // first use says, or until its finaliser runs; from then on it stands for nothing, also when
    // a finaliser of another object makes it reachable again.
    // Its object went (said or not), or its finaliser let go of what it watched: nothing to check.
    bool IsObjectGoneOrEnded() const { return m_End >= GoneUnreported; }
    // Nothing is left to say of its end: its object's going was said, or it ended while it stood.
    bool HasNothingToReport() const { return m_End >= Ended; }
    bool IsFinalised() const { return m_End != Live && m_End != GoneReported; }
    // A use found the object gone and said so.
    void MarkGoneReported() { m_End = IsFinalised() ? Ended : GoneReported; }
    void SetFinalised() { m_End = m_End == GoneReported ? Ended : Finalised; }
    // A finalised tethered record lets go of what it watches; _gone: its object went first,
    // which its first use after a finaliser made it reachable again says.
    void DropLiveness(bool _gone)
    {
        ForgetTokens();
        if (m_End == Finalised)
            m_End = _gone ? GoneUnreported : Ended;
    }
    // The host keeps a token this record made for the records borrowed from it; its finaliser
    // expires it.
    bool HasMadeToken() const { return (m_KeptForRecord & MadeToken) != 0; }
    void SetMadeToken() { m_KeptForRecord |= MadeToken; }
    // The binding keeps the record's source reachable for it until its finaliser.
    bool HasKeptSource() const { return (m_KeptForRecord & KeptSource) != 0; }
    void SetKeptSource() { m_KeptForRecord |= KeptSource; }
    // The table that the binding made the record's method cache (its environment): only that
    // table is taken for the cache, whatever a script sets as the environment.
    const void* GetCache() const { return m_Cache; }
    void SetCache(const void* _cache) { m_Cache = _cache; }

private:
    void* m_Object;            // the compiled object, typed as the class below; may be null
    GenericClass* m_Class;     // the class the pointer is typed as
    uint8_t m_Owned;           // Lua deletes the object when this record is collected
    uint8_t m_Const;           // only const methods, no member assignment; ConstForGood: always
    uint16_t m_Tag = RecordTag;
    // What follows the record in its userdata.
    enum Follows : uint8_t
    {
        Nothing,
        OwnToken,        // its object's token
        SourceToken,     // the token of the record it was borrowed from
        ElementTokens,   // its element's token, then its list's (none when the list has none)
    };
    static constexpr uint8_t ConstForGood = 2;
    enum : uint8_t
    {
        MadeToken = 1,
        KeptSource = 2,
    };
    // Ordered so that each use tests one bound: from GoneUnreported on, the object went.
    enum End : uint8_t
    {
        Live,        // stands for its object
        Finalised,   // its finaliser ran while it stood
        GoneUnreported,   // finalised after its object went: its next use says so
        Ended,       // finalised, with nothing left to say
        GoneReported,     // its object went, which a use said; not finalised yet
    };

    Follows m_Follows = Nothing;
    End m_End = Live;
    uint8_t m_MadeByLua;       // shown as owned
    uint8_t m_KeptForRecord = 0;   // MadeToken, KeptSource: what the binding keeps for it
    const void* m_Cache = nullptr;
};

static_assert(sizeof(CustomLuaVariable) == CustomLuaVariable::PlainSize, "a record's size is part of its tag");
static_assert(CustomLuaVariable::PlainSize % alignof(Liveness) == 0, "the token follows the record aligned");

}  // namespace tether::impl
