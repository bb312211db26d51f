// The "std" part of the misc unit: the standard math functions, the runtime's generator, and the
// standard narrow and wide strings with their four iterator kinds.
//
// Every string operation that takes a position, a count of characters to read or an iterator
// checks it first: a position past the end, an iterator of another string, one whose string
// changed in length or died, or a range out of order goes to the host's error report and the
// call changes nothing and gives no result. Counts of characters read from chars stop at the
// end of the chars. Positions and counts are 32-bit: 4294967295 is npos both ways.
#include "framework/lua/RegisterMisc.h"

#include "binding/Containers.h"
#include "binding/Tether.h"
#include "framework/lua/RawCall.h"
#include "framework/misc/RuntimeRandom.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace oxel::misc {

namespace {

using tether::CHost;
using tether::impl::ArgPack;
using tether::impl::CustomClass;
using tether::impl::GenericClass;
using tether::impl::ResultKind;
using tether::impl::Results;
using tether::impl::STLIteratorHolder;

// The largest 32-bit value plays the part of npos on the script side, whatever the width of
// size_t.
constexpr uint32_t Npos = UINT32_MAX;

// A script's position or count: npos stands for the standard one.
inline size_t In(uint32_t _value)
{
    // Where size_t has 64 bits, 4294967295 would be an ordinary count and not npos, so it has to
    // be translated. Every other value passes unchanged.
    return _value == Npos ? std::string::npos : _value;
}

inline uint32_t Out(size_t _value)
{
    // The reverse of In: npos becomes 4294967295, and so does any size that does not fit in 32
    // bits, such as max_size on a 64-bit build.
    return _value == std::string::npos || _value > Npos ? Npos : static_cast<uint32_t>(_value);
}

// One set of bodies serves both std::string and std::wstring. A body checks its arguments, works
// on the text, notes the change so that old iterators go stale, and returns the number of results
// it pushed, 0 meaning none. Bodies that push records take Results; the others take the host and
// the Lua state. Declare ties the bodies to their script names.
template <class Text>
struct Strings
{
    using Char = typename Text::value_type;
    using Chars = const Char*;
    using Iterator = STLIteratorHolder<Text, false, false>;
    using ConstIterator = STLIteratorHolder<Text, true, false>;
    using ReverseIterator = STLIteratorHolder<Text, false, true>;
    using ConstReverseIterator = STLIteratorHolder<Text, true, true>;

    // Nil chars read as empty.
    static Chars Safe(Chars _chars)
    {
        // The empty text is static so that the pointer stays valid after the return.
        static const Char empty[1] = {};
        return _chars ? _chars : empty;
    }

    // The length of chars, at most _count: a count past their end stops there.
    static size_t Clamp(Chars _chars, uint32_t _count)
    {
        // For "abc", a count of 2 gives 2, while 10 or npos gives 3; nil chars give 0. Safe and
        // Clamp are used together, so a nil pointer comes with a matching length.
        const size_t length = _chars ? std::char_traits<Char>::length(_chars) : 0;
        return _count == Npos || _count > length ? length : _count;
    }

    static bool Position(CHost& _host, const Text& _text, uint32_t _position, const char* _operation)
    {
        // The end itself is a valid position: for a text of 3 characters, 0 to 3 pass and 4 is
        // reported. The check comes before calls such as substr, erase and insert, which would
        // throw std::out_of_range on a larger position.
        if (_position <= _text.size())
            return true;
        _host.ReportError("std.string: error - position %u is past the end in '%s'.\n", _position, _operation);
        return false;
    }

    // Two separate conditions go to IteratorsUsable: whether the iterator is still current, and
    // whether it belongs to this very text, compared by address. _inside adds a demand of the
    // caller, as when EraseAt needs an iterator that stands on a character.
    template <class Holder>
    static bool Mine(CHost& _host, const Holder& _iterator, const Text& _text, const char* _operation,
                     bool _inside = true)
    {
        return tether::impl::IteratorsUsable(
            _host, _iterator.IsCurrent(), static_cast<const void*>(_iterator.GetContainer()) == &_text && _inside,
            _operation);
    }

    // The characters of a range, read before the string changes (the range may be its own).
    template <class Holder>
    static bool Range(CHost& _host, const Holder& _first, const Holder& _last, Text& _out)
    {
        // Positions count from the iterator's own beginning in both directions, as Ends builds
        // them with 0 for begin or rbegin, so one order test serves forward and reverse ranges.
        // Equal positions are allowed and give an empty range. On failure _out is left as it was.
        if (!tether::impl::IteratorsUsable(_host, _first.IsCurrent() && _last.IsCurrent(),
                                           _first.GetContainer() == _last.GetContainer() &&
                                               _first.GetPosition() <= _last.GetPosition(),
                                           "range"))
            return false;
        _out.assign(_first.Get(), _last.Get());
        return true;
    }

    // Sizes beyond what can be allocated are refused rather than thrown: a count, or the length
    // a change would give.
    static bool Affordable(CHost& _host, size_t _count, const char* _operation)
    {
        return tether::impl::AffordableSize(_host, _count, _operation, "std.string", "characters");
    }

    // Used by the forms that give the text back, so that calls can be chained. The change is noted
    // first, and Text& makes the result refer to the same text instead of to a copy.
    static int Self(const Results& _out, Text& _text)
    {
        _out.Host.NoteContainerChanged(&_text);
        return tether::impl::PushResult<Text&>(_out, _text);
    }

    // The ending for bodies that change the text but push nothing; its 0 is the result count.
    static int Changed(CHost& _host, Text& _text)
    {
        _host.NoteContainerChanged(&_text);
        return 0;
    }

    // Callers name R explicitly, and that type decides how the value is pushed. This overload is
    // for records, whose kind travels in Results; the other is for plain values such as numbers,
    // booleans and chars.
    template <class R>
    static int Push(const Results& _out, R&& _value)
    {
        return tether::impl::PushResult<R>(_out, std::forward<R>(_value));
    }
    template <class R>
    static int Push(CHost& _host, lua_State* _state, R&& _value)
    {
        return tether::impl::PushValue<R>(_host, _state, std::forward<R>(_value));
    }

    // append and assign share their forms.
    template <bool Assign>
    struct Put
    {
        // The caller hands over a finished part, so the source has been read in full before _text
        // changes.
        static void Do(Text& _text, const Text& _part)
        {
            if (Assign)
                _text.assign(_part);
            else
                _text.append(_part);
        }
        static int FromChars(const Results& _out, Text& _text, Chars _chars)
        {
            Do(_text, Text(Safe(_chars), Clamp(_chars, Npos)));
            return Self(_out, _text);
        }
        static int FromCharsCount(const Results& _out, Text& _text, Chars _chars, uint32_t _count)
        {
            Do(_text, Text(Safe(_chars), Clamp(_chars, _count)));
            return Self(_out, _text);
        }
        static int FromPart(const Results& _out, Text& _text, const Text& _other, uint32_t _position,
                            uint32_t _count)
        {
            // The position is checked against the source text, not the target. From "hello",
            // position 1 and count 3 take "ell"; a count past the end stops there.
            if (!Position(_out.Host, _other, _position, Assign ? "assign" : "append"))
                return 0;
            Do(_text, _other.substr(_position, In(_count)));
            return Self(_out, _text);
        }
        static int FromText(const Results& _out, Text& _text, const Text& _other)
        {
            // The copy covers a text given to itself: "ab" appended to itself becomes "abab".
            Do(_text, Text(_other));
            return Self(_out, _text);
        }
        static int FromCount(const Results& _out, Text& _text, uint32_t _count, Char _char)
        {
            const char* operation = Assign ? "assign" : "append";
            // The count is tested alone before it is added to the length, so the sum is not formed
            // with a count that was already refused. For a text of 10 and a count of 5, append
            // tests 5 and then 15, while assign tests 5 both times because the old length does not
            // matter.
            if (!Affordable(_out.Host, _count, operation) || !Affordable(_out.Host, (Assign ? 0 : _text.size()) + _count, operation))
                return 0;
            Do(_text, Text(_count, _char));
            return Self(_out, _text);
        }
        // Gives no result, unlike the other forms of append and assign. Range copies the
        // characters out first, so the range may lie in _text itself.
        template <class Holder>
        static int FromRange(CHost& _host, lua_State*, Text& _text, const Holder& _first, const Holder& _last)
        {
            Text part;
            if (!Range(_host, _first, _last, part))
                return 0;
            Do(_text, part);
            return Changed(_host, _text);
        }
    };

    static int At(CHost& _host, lua_State* _state, Text& _text, uint32_t _position)
    {
        // Stricter than Position: the end holds no character, so a position equal to the size is
        // reported too. The character is pushed as a value, and scripts cannot change the text
        // through it.
        if (_position >= _text.size())
            return tether::impl::ReportOutsideContainer(_host, "at");
        return Push<Char>(_host, _state, Char(_text[_position]));
    }

    template <bool Const, bool Reverse, bool AtEnd>
    static int Ends(const Results& _out, Text& _text)
    {
        using Holder = STLIteratorHolder<Text, Const, Reverse>;
        // The beginning is position 0 and the end is the size, for reverse holders as well; the
        // Reverse parameter decides the direction in which the position is counted.
        return Push<Holder>(_out, Holder(_out, &_text, AtEnd ? static_cast<std::ptrdiff_t>(_text.size()) : 0));
    }

    static int CStr(CHost& _host, lua_State* _state, Text& _text)
    {
        return Push<Chars>(_host, _state, _text.c_str());
    }

    // The measure is a template argument, so one body serves size, length, capacity and max_size.
    // In C++17 noexcept is part of the pointer's type, which is why it is spelled out here.
    template <size_t (Text::*Measure)() const noexcept>
    static int Size(CHost& _host, lua_State* _state, Text& _text)
    {
        return Push<uint32_t>(_host, _state, Out((_text.*Measure)()));
    }

    static int Clear(CHost& _host, lua_State*, Text& _text)
    {
        // Iterators taken earlier must not be used on the emptied text, so the change is noted
        // like any other.
        _text.clear();
        return Changed(_host, _text);
    }

    static int Empty(CHost& _host, lua_State* _state, Text& _text)
    {
        return Push<bool>(_host, _state, _text.empty());
    }

    // compare reads a part of this text; the other side is whole.
    static int CompareText(CHost& _host, lua_State* _state, Text& _text, const Text& _other)
    {
        // Only the sign of the result has a meaning: negative, zero or positive, as the standard
        // compare gives it.
        return Push<int>(_host, _state, _text.compare(_other));
    }
    static int ComparePartText(CHost& _host, lua_State* _state, Text& _text, uint32_t _position, uint32_t _count,
                               const Text& _other)
    {
        if (!Position(_host, _text, _position, "compare"))
            return 0;
        // The part must start inside the text or at its end, but its count may run past the end,
        // where compare stops it. A part that starts at the end is empty.
        return Push<int>(_host, _state, _text.compare(_position, In(_count), _other));
    }
    static int CompareChars(CHost& _host, lua_State* _state, Text& _text, Chars _chars)
    {
        return Push<int>(_host, _state, _text.compare(Safe(_chars)));
    }
    static int ComparePartChars(CHost& _host, lua_State* _state, Text& _text, uint32_t _position, uint32_t _count,
                                Chars _chars)
    {
        if (!Position(_host, _text, _position, "compare"))
            return 0;
        return Push<int>(_host, _state, _text.compare(_position, In(_count), Safe(_chars)));
    }

    static int ErasePart(const Results& _out, Text& _text, uint32_t _position, uint32_t _count)
    {
        if (!Position(_out.Host, _text, _position, "erase"))
            return 0;
        // For "hello", position 1 and count 3 leave "ho"; a count of npos removes everything from
        // the position on.
        _text.erase(_position, In(_count));
        return Self(_out, _text);
    }
    static int EraseAt(const Results& _out, Text& _text, const Iterator& _at)
    {
        // IsElement refuses the end iterator, which belongs to the text but has no character to
        // erase.
        if (!Mine(_out.Host, _at, _text, "erase", _at.IsElement()))
            return 0;
        const std::ptrdiff_t position = _at.GetPosition();
        _text.erase(static_cast<size_t>(position), 1);
        // The change is noted before the new iterator is made, so that just the older ones go
        // stale. Erasing at 1 in "abc" leaves "ac" and gives an iterator at 1, now on "c"; after
        // erasing the last character it stands at the end.
        Changed(_out.Host, _text);
        return Push<Iterator>(_out, Iterator(_out, &_text, position));
    }
    static int EraseRange(const Results& _out, Text& _text, const Iterator& _first, const Iterator& _last)
    {
        if (!Mine(_out.Host, _first, _text, "erase") || !Mine(_out.Host, _last, _text, "erase"))
            return 0;
        // Both iterators are known to belong to this text by now, so their positions can be
        // compared. Equal positions pass and erase nothing.
        if (_first.GetPosition() > _last.GetPosition())
            return tether::impl::ReportOutsideContainer(_out.Host, "erase");
        const std::ptrdiff_t position = _first.GetPosition();
        // For "abcd" with positions 1 and 3 the count is 2, which leaves "ad" and an iterator at
        // 1, on "d".
        _text.erase(static_cast<size_t>(position), static_cast<size_t>(_last.GetPosition() - position));
        Changed(_out.Host, _text);
        return Push<Iterator>(_out, Iterator(_out, &_text, position));
    }

    // The search family: (chars, start), (chars, start, count), (text, start); rfind also (char, start).
    using Finder = size_t (Text::*)(const Char*, size_t, size_t) const;
    // The searches have the same (chars, start, length) shape in the standard string, so the
    // member to call is a template argument. A start past the end needs no Position check, because
    // these calls do not throw; they answer with a position or with npos, which Out turns into
    // 4294967295.
    template <Finder Find>
    struct Search
    {
        static int Chars_(CHost& _host, lua_State* _state, Text& _text, Chars _chars, uint32_t _start)
        {
            return Push<uint32_t>(_host, _state, Out((_text.*Find)(Safe(_chars), In(_start), Clamp(_chars, Npos))));
        }
        static int CharsCount(CHost& _host, lua_State* _state, Text& _text, Chars _chars, uint32_t _start,
                              uint32_t _count)
        {
            return Push<uint32_t>(_host, _state, Out((_text.*Find)(Safe(_chars), In(_start), Clamp(_chars, _count))));
        }
        static int Text_(CHost& _host, lua_State* _state, Text& _text, const Text& _other, uint32_t _start)
        {
            // The other text goes in with its own size, so zero characters inside it take part in
            // the search. The chars forms stop at the first zero.
            return Push<uint32_t>(_host, _state, Out((_text.*Find)(_other.data(), In(_start), _other.size())));
        }
    };
    static int RFindChar(CHost& _host, lua_State* _state, Text& _text, Char _char, uint32_t _start)
    {
        // With npos as the start the search runs from the last character. A smaller start bounds
        // where the match may stand: in "abca", "a" is found at 3 from npos and at 0 from 2.
        return Push<uint32_t>(_host, _state, Out(_text.rfind(_char, In(_start))));
    }

    static int InsertChars(const Results& _out, Text& _text, uint32_t _position, Chars _chars)
    {
        if (!Position(_out.Host, _text, _position, "insert"))
            return 0;
        // A position equal to the size appends.
        _text.insert(_position, Safe(_chars), Clamp(_chars, Npos));
        return Self(_out, _text);
    }
    static int InsertCharsCount(const Results& _out, Text& _text, uint32_t _position, Chars _chars,
                                uint32_t _count)
    {
        if (!Position(_out.Host, _text, _position, "insert"))
            return 0;
        _text.insert(_position, Safe(_chars), Clamp(_chars, _count));
        return Self(_out, _text);
    }
    static int InsertText(const Results& _out, Text& _text, uint32_t _position, const Text& _other)
    {
        if (!Position(_out.Host, _text, _position, "insert"))
            return 0;
        // The copy allows a text to be inserted into itself: "ab" inserted at 1 into itself gives
        // "aabb".
        _text.insert(_position, Text(_other));
        return Self(_out, _text);
    }
    static int InsertPart(const Results& _out, Text& _text, uint32_t _position, const Text& _other,
                          uint32_t _from, uint32_t _count)
    {
        // Both positions are checked before anything changes, one against the target and the other
        // against the source.
        if (!Position(_out.Host, _text, _position, "insert") || !Position(_out.Host, _other, _from, "insert"))
            return 0;
        _text.insert(_position, _other.substr(_from, In(_count)));
        return Self(_out, _text);
    }
    static int InsertCount(const Results& _out, Text& _text, uint32_t _position, uint32_t _count,
                           Char _char)
    {
        // The position, then the count, then the resulting length are tested, and the first
        // failure ends the call with the text unchanged.
        if (!Position(_out.Host, _text, _position, "insert") || !Affordable(_out.Host, _count, "insert") ||
            !Affordable(_out.Host, _text.size() + _count, "insert"))
            return 0;
        _text.insert(_position, _count, _char);
        return Self(_out, _text);
    }
    static int InsertCountAt(CHost& _host, lua_State*, Text& _text, const Iterator& _at, uint32_t _count, Char _char)
    {
        // The end iterator is accepted here, since inserting in front of the end is an append.
        // This form gives no result.
        if (!Mine(_host, _at, _text, "insert") || !Affordable(_host, _count, "insert") ||
            !Affordable(_host, _text.size() + _count, "insert"))
            return 0;
        _text.insert(static_cast<size_t>(_at.GetPosition()), _count, _char);
        return Changed(_host, _text);
    }
    template <class Holder>
    static int InsertRange(CHost& _host, lua_State*, Text& _text, const Iterator& _at, const Holder& _first,
                           const Holder& _last)
    {
        Text part;
        // The insertion point must belong to this text, but the range may come from another one.
        // Range has copied the characters before the insertion, so a range of this same text is
        // read in its old state.
        if (!Mine(_host, _at, _text, "insert") || !Range(_host, _first, _last, part))
            return 0;
        _text.insert(static_cast<size_t>(_at.GetPosition()), part);
        return Changed(_host, _text);
    }
    static int InsertCharAt(const Results& _out, Text& _text, const Iterator& _at, Char _char)
    {
        if (!Mine(_out.Host, _at, _text, "insert"))
            return 0;
        const std::ptrdiff_t position = _at.GetPosition();
        _text.insert(static_cast<size_t>(position), 1, _char);
        Changed(_out.Host, _text);
        // The returned iterator stands on the new character, at the position where the old
        // iterator stood; that one is stale by now.
        return Push<Iterator>(_out, Iterator(_out, &_text, position));
    }

    static int PushBack(CHost& _host, lua_State*, Text& _text, Char _char)
    {
        _text.push_back(_char);
        return Changed(_host, _text);
    }

    // The first count says how much is removed and stops at the end of the text. In "hello",
    // replacing 3 characters at 1 with "ey" gives "heyo".
    static int ReplaceChars(const Results& _out, Text& _text, uint32_t _position, uint32_t _count,
                            Chars _chars)
    {
        if (!Position(_out.Host, _text, _position, "replace"))
            return 0;
        _text.replace(_position, In(_count), Safe(_chars), Clamp(_chars, Npos));
        return Self(_out, _text);
    }
    static int ReplaceText(const Results& _out, Text& _text, uint32_t _position, uint32_t _count,
                           const Text& _other)
    {
        if (!Position(_out.Host, _text, _position, "replace"))
            return 0;
        // The copy keeps the replacement intact when _other is the text being changed.
        _text.replace(_position, In(_count), Text(_other));
        return Self(_out, _text);
    }
    static int ReplaceCharsCount(const Results& _out, Text& _text, uint32_t _position, uint32_t _count,
                                 Chars _chars, uint32_t _count2)
    {
        if (!Position(_out.Host, _text, _position, "replace"))
            return 0;
        // _count limits what is removed and _count2 what is read from the chars; each stops at the
        // end of its own text.
        _text.replace(_position, In(_count), Safe(_chars), Clamp(_chars, _count2));
        return Self(_out, _text);
    }
    static int ReplaceCount(const Results& _out, Text& _text, uint32_t _position, uint32_t _count,
                            uint32_t _count2, Char _char)
    {
        if (!Position(_out.Host, _text, _position, "replace") || !Affordable(_out.Host, _count2, "replace"))
            return 0;
        // Position has passed, so the subtraction cannot go below zero. For a text of 5, position
        // 3 and count 10, 2 characters are removed; with _count2 at 4 the length tested below is 5
        // - 2 + 4 = 7.
        const size_t removed = std::min(In(_count), _text.size() - _position);
        if (!Affordable(_out.Host, _text.size() - removed + _count2, "replace"))
            return 0;
        _text.replace(_position, In(_count), _count2, _char);
        return Self(_out, _text);
    }

    static int Reserve(CHost& _host, lua_State*, Text& _text, uint32_t _count)
    {
        // The length does not change, so no change is noted and iterators stay usable.
        if (Affordable(_host, _count, "reserve"))
            _text.reserve(_count);
        return 0;
    }
    static int Resize(CHost& _host, lua_State*, Text& _text, uint32_t _count, Char _char)
    {
        if (!Affordable(_host, _count, "resize"))
            return 0;
        // A smaller count cuts the text at the end, and a larger one fills the new places with
        // _char.
        _text.resize(_count, _char);
        return Changed(_host, _text);
    }
    static int Substr(const Results& _out, Text& _text, uint32_t _position, uint32_t _count)
    {
        if (!Position(_out.Host, _text, _position, "substr"))
            return 0;
        // The part is a new text of its own, so later changes to _text do not reach it.
        return Push<Text>(_out, _text.substr(_position, In(_count)));
    }
    static int Swap(CHost& _host, lua_State*, Text& _text, Text& _other)
    {
        _text.swap(_other);
        // Both texts now have other contents, so the change is noted for each, and iterators of
        // either one go stale.
        Changed(_host, _other);
        return Changed(_host, _text);
    }

    // A body that gives no record, and one that gives records of _kind through its results.
    template <auto Body, class... A>
    static void Add(GenericClass* _class, const char* _name, bool _const)
    {
        lua::AddRaw<Text, Body, A...>(_class, _name, _const);
    }
    // A text's own record (the forms that give the text back) and its positions are borrowed
    // from the text's record.
    template <auto Body, class... A>
    static void Add(GenericClass* _class, const char* _name, bool _const, ResultKind _kind)
    {
        lua::AddRaw<Text, Body, A...>(_class, _name, _const, _kind);
    }

    // Constructors; a position past the end makes nothing.
    static Text* FromNothing(CHost&) { return new Text(); }
    // The constructors return a new text that the binding takes over, or null when a check has
    // failed and been reported. The host comes first in every form, even where it is not used, so
    // that Create can call them all alike.
    static Text* FromCopy(CHost&, const Text& _other) { return new Text(_other); }
    static Text* FromChars(CHost&, Chars _chars) { return new Text(Safe(_chars)); }
    static Text* FromCharsCount(CHost&, Chars _chars, uint32_t _count)
    {
        return new Text(Safe(_chars), Clamp(_chars, _count));
    }
    static Text* FromRest(CHost& _host, const Text& _other, uint32_t _position)
    {
        // The check must come before the new, because the standard constructor throws for a
        // position past the end.
        return Position(_host, _other, _position, "constructor") ? new Text(_other, _position) : nullptr;
    }
    static Text* FromPart(CHost& _host, const Text& _other, uint32_t _position, uint32_t _count)
    {
        return Position(_host, _other, _position, "constructor") ? new Text(_other, _position, In(_count)) : nullptr;
    }
    static Text* FromCount(CHost& _host, uint32_t _count, Char _char)
    {
        return Affordable(_host, _count, "constructor") ? new Text(_count, _char) : nullptr;
    }

    template <auto Make, class... A>
    static void* Create(lua_State* _state, CHost& _host, int _first)
    {
        tether::impl::SlotsFor<A...> slots;
        // When the script's arguments do not convert to A..., nothing is made, and null goes back
        // just as it does from a Make that refuses.
        if (!slots.Fetch(_host, _state, _first))
            return nullptr;
        return slots.Apply([&](auto&&... _arguments) -> void* {
            return Make(_host, std::forward<decltype(_arguments)>(_arguments)...);
        });
    }

    template <auto Make, class... A>
    static void AddConstructor(GenericClass* _class)
    {
        // The signature comes from the same A... that Create fetches, so the types that choose an
        // overload and the types it reads cannot drift apart.
        _class->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(Text), ArgPack<A...>::Sig,
                                                                       &Create<Make, A...>, nullptr, false));
    }

    // Operators over whole texts; an operand given as chars may be nil.
    static Chars ToString(const Text& _text) { return _text.c_str(); }
    static Text Plus(const Text& _left, const Text& _right) { return _left + _right; }
    static bool EqualTexts(const Text& _left, const Text& _right) { return _left == _right; }
    // Nil chars compare as empty text. The chars forms exist for both sides, since either operand
    // may be the plain one.
    static bool EqualChars(const Text& _left, Chars _right) { return _left == Text(Safe(_right)); }
    static bool CharsEqual(Chars _left, const Text& _right) { return Text(Safe(_left)) == _right; }
    static Text ConcatTexts(const Text& _left, const Text& _right) { return _left + _right; }
    // With nil chars the result is a copy of the other operand. The concatenation forms give new
    // texts and leave their operands unchanged.
    static Text ConcatChars(const Text& _left, Chars _right) { return _left + Safe(_right); }
    static Text CharsConcat(Chars _left, const Text& _right) { return Safe(_left) + _right; }

    // The iterators are the binding's own, checked on every use.
    template <class Holder>
    static GenericClass* IteratorClass(const char* _name)
    {
        return tether::impl::ContainerBinding<Text>::template IteratorClass<Holder>(_name);
    }

    template <bool Assign>
    static void AddPut(GenericClass* _class, const char* _name)
    {
        using P = Put<Assign>;
        // The forms that push the text back are Borrowed, as the record does not own the text it
        // shows. The range forms below pass no kind because they push nothing.
        Add<&P::FromChars, Chars>(_class, _name, false, ResultKind::Borrowed);
        Add<&P::FromCharsCount, Chars, uint32_t>(_class, _name, false, ResultKind::Borrowed);
        Add<&P::FromPart, const Text&, uint32_t, uint32_t>(_class, _name, false, ResultKind::Borrowed);
        Add<&P::FromText, const Text&>(_class, _name, false, ResultKind::Borrowed);
        Add<&P::FromCount, uint32_t, Char>(_class, _name, false, ResultKind::Borrowed);
        // One range form for each iterator kind, both ends being of the same kind; a pair of mixed
        // kinds matches none of them.
        Add<&P::template FromRange<Iterator>, const Iterator&, const Iterator&>(_class, _name, false);
        Add<&P::template FromRange<ConstIterator>, const ConstIterator&, const ConstIterator&>(_class, _name, false);
        Add<&P::template FromRange<ReverseIterator>, const ReverseIterator&, const ReverseIterator&>(_class, _name,
                                                                                                     false);
        Add<&P::template FromRange<ConstReverseIterator>, const ConstReverseIterator&, const ConstReverseIterator&>(
            _class, _name, false);
    }

    template <Finder Find>
    static void AddSearch(GenericClass* _class, const char* _name)
    {
        using S = Search<Find>;
        // Searching does not change the text, so these forms are registered as const.
        Add<&S::Chars_, Chars, uint32_t>(_class, _name, true);
        Add<&S::CharsCount, Chars, uint32_t, uint32_t>(_class, _name, true);
        Add<&S::Text_, const Text&, uint32_t>(_class, _name, true);
    }

    static tether::impl::Declarator* Declare(const char* _name)
    {
        auto* klass = new CustomClass<Text>(_name);
        AddConstructor<&FromNothing>(klass);
        AddConstructor<&FromCopy, const Text&>(klass);
        AddConstructor<&FromChars, Chars>(klass);   // the implicit way from a Lua string
        AddConstructor<&FromCharsCount, Chars, uint32_t>(klass);
        AddConstructor<&FromRest, const Text&, uint32_t>(klass);
        AddConstructor<&FromPart, const Text&, uint32_t, uint32_t>(klass);
        AddConstructor<&FromCount, uint32_t, Char>(klass);
        // Lua takes the value as a double, which holds 4294967295 exactly, so it comes back
        // unchanged and In recognises it.
        klass->Constant("npos", static_cast<double>(Npos));
        klass->Operator(tether::impl::OperatorToString, &ToString)
            ->Operator(tether::impl::OperatorAdd, static_cast<Text (*)(const Text&, const Text&)>(&Plus))
            ->Operator(tether::impl::OperatorEq, &EqualTexts)
            ->Operator(tether::impl::OperatorEq, &EqualChars)
            ->Operator(tether::impl::OperatorEq, &CharsEqual)
            ->Operator(tether::impl::OperatorConcat, &ConcatTexts)
            ->Operator(tether::impl::OperatorConcat, &ConcatChars)
            ->Operator(tether::impl::OperatorConcat, &CharsConcat);
        AddPut<false>(klass, "append");
        AddPut<true>(klass, "assign");
        // The same body is registered twice, once for texts that may change and once for const
        // ones; at gives a value either way.
        Add<&At, uint32_t>(klass, "at", false);
        Add<&At, uint32_t>(klass, "at", true);
        // A const text gives const iterators, and a changeable one gives iterators that erase and
        // insert accept.
        Add<&Ends<false, false, false>>(klass, "begin", false, ResultKind::Borrowed);
        Add<&Ends<true, false, false>>(klass, "begin", true, ResultKind::Borrowed);
        // The name has an underscore because "end" is a reserved word in Lua, and s:end() would
        // not parse.
        Add<&Ends<false, false, true>>(klass, "_end", false, ResultKind::Borrowed);
        Add<&Ends<true, false, true>>(klass, "_end", true, ResultKind::Borrowed);
        Add<&Ends<false, true, false>>(klass, "rbegin", false, ResultKind::Borrowed);
        Add<&Ends<true, true, false>>(klass, "rbegin", true, ResultKind::Borrowed);
        Add<&Ends<false, true, true>>(klass, "rend", false, ResultKind::Borrowed);
        Add<&Ends<true, true, true>>(klass, "rend", true, ResultKind::Borrowed);
        Add<&CStr>(klass, "c_str", true);
        Add<&Size<&Text::capacity>>(klass, "capacity", true);
        Add<&Size<&Text::length>>(klass, "length", true);
        Add<&Size<&Text::size>>(klass, "size", true);
        Add<&Size<&Text::max_size>>(klass, "max_size", true);
        Add<&Clear>(klass, "clear", false);
        Add<&Empty>(klass, "empty", true);
        Add<&CompareText, const Text&>(klass, "compare", true);
        Add<&ComparePartText, uint32_t, uint32_t, const Text&>(klass, "compare", true);
        Add<&CompareChars, Chars>(klass, "compare", true);
        Add<&ComparePartChars, uint32_t, uint32_t, Chars>(klass, "compare", true);
        Add<&ErasePart, uint32_t, uint32_t>(klass, "erase", false, ResultKind::Borrowed);
        Add<&EraseAt, const Iterator&>(klass, "erase", false, ResultKind::Borrowed);
        Add<&EraseRange, const Iterator&, const Iterator&>(klass, "erase", false, ResultKind::Borrowed);
        // The member is overloaded; the Finder type of the template parameter picks the form with
        // chars, start and length.
        AddSearch<&Text::find>(klass, "find");
        AddSearch<&Text::find_first_of>(klass, "find_first_of");
        AddSearch<&Text::find_first_not_of>(klass, "find_first_not_of");
        AddSearch<&Text::find_last_of>(klass, "find_last_of");
        AddSearch<&Text::find_last_not_of>(klass, "find_last_not_of");
        // rfind is the one search with a form for a single character.
        Add<&RFindChar, Char, uint32_t>(klass, "rfind", true);
        AddSearch<&Text::rfind>(klass, "rfind");
        Add<&InsertChars, uint32_t, Chars>(klass, "insert", false, ResultKind::Borrowed);
        Add<&InsertCharsCount, uint32_t, Chars, uint32_t>(klass, "insert", false, ResultKind::Borrowed);
        Add<&InsertText, uint32_t, const Text&>(klass, "insert", false, ResultKind::Borrowed);
        Add<&InsertPart, uint32_t, const Text&, uint32_t, uint32_t>(klass, "insert", false, ResultKind::Borrowed);
        Add<&InsertCount, uint32_t, uint32_t, Char>(klass, "insert", false, ResultKind::Borrowed);
        Add<&InsertCountAt, const Iterator&, uint32_t, Char>(klass, "insert", false);
        Add<&InsertRange<Iterator>, const Iterator&, const Iterator&, const Iterator&>(klass, "insert", false);
        Add<&InsertRange<ConstIterator>, const Iterator&, const ConstIterator&, const ConstIterator&>(klass, "insert",
                                                                                                     false);
        Add<&InsertRange<ReverseIterator>, const Iterator&, const ReverseIterator&, const ReverseIterator&>(
            klass, "insert", false);
        Add<&InsertRange<ConstReverseIterator>, const Iterator&, const ConstReverseIterator&,
            const ConstReverseIterator&>(klass, "insert", false);
        Add<&InsertCharAt, const Iterator&, Char>(klass, "insert", false, ResultKind::Borrowed);
        Add<&PushBack, Char>(klass, "push_back", false);
        Add<&ReplaceChars, uint32_t, uint32_t, Chars>(klass, "replace", false, ResultKind::Borrowed);
        Add<&ReplaceText, uint32_t, uint32_t, const Text&>(klass, "replace", false, ResultKind::Borrowed);
        Add<&ReplaceCharsCount, uint32_t, uint32_t, Chars, uint32_t>(klass, "replace", false, ResultKind::Borrowed);
        Add<&ReplaceCount, uint32_t, uint32_t, uint32_t, Char>(klass, "replace", false, ResultKind::Borrowed);
        Add<&Reserve, uint32_t>(klass, "reserve", false);
        Add<&Resize, uint32_t, Char>(klass, "resize", false);
        // Owner, where the chained forms are Borrowed: substr makes a separate text, and its
        // record has to keep and release it.
        Add<&Substr, uint32_t, uint32_t>(klass, "substr", false, ResultKind::Owner);
        Add<&Swap, Text&>(klass, "swap", false);
        // The iterator classes go in a table with the class's own name, so scripts find them as
        // std.string.iterator or std.wstring.iterator. The class and this table are merged under a
        // nameless declarator, which RegisterStdLuaApi merges into "std".
        auto* iterators = tether::Declare(_name)
                              ->AddClass(IteratorClass<Iterator>("iterator"))
                              ->AddClass(IteratorClass<ConstIterator>("const_iterator"))
                              ->AddClass(IteratorClass<ReverseIterator>("reverse_iterator"))
                              ->AddClass(IteratorClass<ConstReverseIterator>("const_reverse_iterator"));
        return tether::Declare("")->AddClass(klass)->Merge(iterators);
    }
};

double Abs(double _value)
{
    return std::fabs(_value);
}

// The parameter's type picks the double overload of the standard function, which has several.
// Values outside a function's domain are not reported: sqrt of -1 gives NaN.
template <double (*F)(double)>
double Math(double _value)
{
    return F(_value);
}

double Atof(const char* _text)
{
    // std::atof reads as far as the text looks like a number, so "12abc" gives 12 and text without
    // a leading number gives 0, the same as nil.
    return _text ? std::atof(_text) : 0.0;
}

int Rand()
{
    return RuntimeRand();
}

void Srand(int _seed)
{
    // A negative seed wraps to unsigned, so -1 seeds with 4294967295.
    RuntimeSrand(static_cast<uint32_t>(_seed));
}

}  // namespace

void RegisterStdLuaApi(tether::CHost& _host)
{
    using tether::Function;
    auto* std_table = tether::Declare("std");
    // Both string classes come from the same template, so a change in Strings reaches "string" and
    // "wstring" alike. atan2 and pow take two arguments and therefore do not fit Math; their casts
    // pick the double overloads.
    std_table->Merge(Strings<std::string>::Declare("string"))
        ->Merge(Strings<std::wstring>::Declare("wstring"))
        ->AddFunction(Function("abs", &Abs))
        ->AddFunction(Function("acos", &Math<std::acos>))
        ->AddFunction(Function("asin", &Math<std::asin>))
        ->AddFunction(Function("atan", &Math<std::atan>))
        ->AddFunction(Function("atan2", static_cast<double (*)(double, double)>(&std::atan2)))
        ->AddFunction(Function("atof", &Atof))
        ->AddFunction(Function("ceil", &Math<std::ceil>))
        ->AddFunction(Function("cos", &Math<std::cos>))
        ->AddFunction(Function("sin", &Math<std::sin>))
        ->AddFunction(Function("tan", &Math<std::tan>))
        ->AddFunction(Function("cosh", &Math<std::cosh>))
        ->AddFunction(Function("sinh", &Math<std::sinh>))
        ->AddFunction(Function("tanh", &Math<std::tanh>))
        ->AddFunction(Function("exp", &Math<std::exp>))
        ->AddFunction(Function("floor", &Math<std::floor>))
        ->AddFunction(Function("log", &Math<std::log>))
        ->AddFunction(Function("log10", &Math<std::log10>))
        ->AddFunction(Function("pow", static_cast<double (*)(double, double)>(&std::pow)))
        ->AddFunction(Function("sqrt", &Math<std::sqrt>))
        ->AddFunction(Function("rand", &Rand))
        ->AddFunction(Function("srand", &Srand));
    _host.Insert(std_table);
}

}  // namespace oxel::misc
