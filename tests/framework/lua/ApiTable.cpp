// The walk of a host against a transcribed script API.
#include "tests/framework/lua/ApiTable.h"

#include "framework/lua/Lua.h"

#include <map>
#include <utility>

namespace oxel::test {

namespace {

using tether::impl::GenericClass;
using tether::impl::Signature;

// Tells whether two forms take the same parameters. The result type is not compared, and neither
// is the constness of a method, which callers have to check themselves. Two signatures without
// parameters are equal.
bool SameSignature(const Signature& _left, const Signature& _right)
{
    if (_left.Arity != _right.Arity)
        return false;
    for (int i = 0; i < _left.Arity; ++i)
    {
        const tether::impl::ParamInfo& a = _left.Params[i];
        const tether::impl::ParamInfo& b = _right.Params[i];
        // The type is looked at last and only for class parameters, so Type is not dereferenced
        // for the other kinds. It is compared by value, not by address.
        if (a.Kind != b.Kind || a.DeclaredConst != b.DeclaredConst || a.AcceptsConst != b.AcceptsConst ||
            a.Pointer != b.Pointer || a.Reference != b.Reference ||
            (a.Kind == tether::impl::ParamKind::ParamClass && *a.Type != *b.Type))
            return false;
    }
    return true;
}

// The text is more than a message: CheckPicks looks it up in its set of ties, so an entry there
// must match it to the letter, including the " const" at the end for a const method.
std::string Describe(tether::CHost& _host, const ApiRow& _row)
{
    return std::string(_row.Path) + "(" + tether::impl::DescribeParams(_host, _row.Sig) + ")" +
           (_row.Const ? " const" : "");
}

// The class part and the last name of a dotted path.
std::pair<std::string, std::string> SplitPath(const std::string& _path)
{
    // Splits at the last dot, so "oxel.misc.anim.CClip.Draw" gives "oxel.misc.anim.CClip" and
    // "Draw". A name without a dot has an empty class part.
    const size_t dot = _path.rfind('.');
    return dot == std::string::npos ? std::make_pair(std::string(), _path)
                                    : std::make_pair(_path.substr(0, dot), _path.substr(dot + 1));
}

// The position in this list is the operator index used by the host's GetOperators. The order must
// therefore be the host's, and there must be a name for each index below OperatorCount.
const char* const OperatorNames[] = {"__add", "__sub", "__mul", "__div", "__mod", "__unm",
                                     "__eq", "__lt", "__le", "__tostring", "__concat", "__call"};

// Pushes the value at a dotted path (nil when a step is missing).
void PushPath(lua_State* _state, const std::string& _path)
{
    // The walk starts at the globals table and keeps exactly one value on the stack: each step
    // replaces the table with its field. The caller has to pop one value in every case, also when
    // the path is missing.
    lua_pushvalue(_state, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true)
    {
        const size_t dot = _path.find('.', start);
        const std::string part = _path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Checked before each step, because indexing nil or a number would raise a Lua error. A
        // missing step gives nil, which is caught here on the next round; a missing last name is
        // already nil and is returned as it is.
        if (!lua_istable(_state, -1))
        {
            lua_pop(_state, 1);
            lua_pushnil(_state);
            return;
        }
        lua_getfield(_state, -1, part.c_str());
        // The field lies above its table, so the table is taken out from under it.
        lua_remove(_state, -2);
        if (dot == std::string::npos)
            return;
        start = dot + 1;
    }
}

// Every field of the tables below the path, as dotted paths; tables that are not classes are
// walked too.
void CollectFields(lua_State* _state, const std::string& _path, std::set<std::string>& _fields)
{
    // Anything other than a table adds nothing. No record of visited tables is kept, so the tables
    // must not form a cycle through names that do not begin with "__".
    PushPath(_state, _path);
    if (!lua_istable(_state, -1))
    {
        lua_pop(_state, 1);
        return;
    }
    // Subtables are only noted here and walked once this table is off the stack, so the Lua stack
    // does not grow with the depth of the nesting.
    std::vector<std::string> tables;
    lua_pushnil(_state);
    while (lua_next(_state, -2))
    {
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and so confuse the next lua_next.
        if (lua_type(_state, -2) == LUA_TSTRING)
        {
            const std::string key = lua_tostring(_state, -2);
            // Names with two leading underscores are metatable entries, not interface fields.
            // Following them could also loop without end, for instance through a table that is its
            // own __index.
            if (key.compare(0, 2, "__") != 0)
            {
                _fields.insert(_path + "." + key);
                if (lua_istable(_state, -1))
                    tables.push_back(_path + "." + key);
            }
        }
        // Drops the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(_state, 1);
    }
    lua_pop(_state, 1);
    for (const std::string& table : tables)
        CollectFields(_state, table, _fields);
}

}  // namespace

// Compares in both directions. The first pass notes all paths the rows account for and what the
// host has registered for each class, the second takes off what each row matches, and the rest
// reports whatever is left. An empty result means that rows and host agree. All differences are
// collected instead of stopping at the first, and the Lua stack is left at its old height.
std::vector<std::string> CheckApi(tether::CHost& _host, const char* _unit, const ApiRow* _rows, size_t _count)
{
    std::vector<std::string> failures;
    lua_State* state = _host.GetLuaState();
    const int top = lua_gettop(state);

    // What each class has registered, taken off as rows match; what is left has no row.
    struct Registered
    {
        std::vector<const tether::impl::GenericMethod*> Methods;
        std::vector<const tether::impl::ConstructorDescriptor*> Constructors;
        std::set<std::string> Properties;
        // The number is the operator index, which OperatorNames turns into a name.
        std::vector<std::pair<int, const tether::impl::GenericMethod*>> Operators;
    };
    std::map<std::string, Registered> classes;
    std::set<std::string> known;   // the paths the rows account for, with their tables
    for (size_t i = 0; i < _count; ++i)
    {
        const ApiRow& row = _rows[i];
        std::string path = row.Path;
        // An operator row counts only for its class, as its own name begins with "__" and is never
        // collected as a field. A constructor row already has the path of its class.
        if (row.Kind == ApiKind::Constructor || row.Kind == ApiKind::Operator)
            path = row.Kind == ApiKind::Constructor ? path : SplitPath(path).first;
        // Adds each leading part, so "oxel.misc.anim.CClip.Play" also accounts for "oxel",
        // "oxel.misc", "oxel.misc.anim" and "oxel.misc.anim.CClip". Otherwise the tables on the
        // way would be reported as extra.
        for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
            known.insert(path.substr(0, dot));
        known.insert(path);
        if (row.Kind != ApiKind::Class)
            continue;
        GenericClass* klass = _host.FindClassByName(row.Path);
        if (!klass)
        {
            failures.push_back(std::string("missing class ") + row.Path);
            // The class gets no entry in the map, so each of its member rows is reported later as
            // having no class.
            continue;
        }
        // Base names are joined by one space in the host's order, so the row has to list several
        // bases in that same order. A base the host cannot find shows as "?".
        std::string bases;
        for (tether::impl::ClassConvertAdapter* base : klass->GetBases())
        {
            GenericClass* target = _host.FindClassByType(base->GetBaseType());
            bases += (bases.empty() ? "" : " ") + std::string(target ? target->GetFullName().c_str() : "?");
        }
        if (bases != row.Text)
            failures.push_back(std::string("class ") + row.Path + " has the bases '" + bases + "', not '" + row.Text +
                               "'");
        // A second Class row for the same path would append the same methods and constructors
        // again, and the second copies would be left over as extra.
        Registered& registered = classes[row.Path];
        // The grouping by name is dropped, so each overload is matched and taken off on its own.
        for (const auto& [name, overloads] : klass->GetMethods())
            for (const tether::impl::GenericMethod* method : overloads)
                registered.Methods.push_back(method);
        for (const tether::impl::ConstructorDescriptor* constructor : klass->GetConstructors())
            registered.Constructors.push_back(constructor);
        for (const auto& [name, property] : klass->GetProperties())
            registered.Properties.insert(name.c_str());
        for (int index = 0; index < tether::impl::OperatorCount; ++index)
            for (const tether::impl::GenericMethod* handler : klass->GetOperators(index))
                registered.Operators.emplace_back(index, handler);
    }

    for (size_t i = 0; i < _count; ++i)
    {
        const ApiRow& row = _rows[i];
        const auto [owner, name] = SplitPath(row.Path);
        switch (row.Kind)
        {
        case ApiKind::Class:
            break;
        case ApiKind::Constructor:
        case ApiKind::Method:
        case ApiKind::Property:
        case ApiKind::Operator:
        {
            // For a constructor the whole path is the class, for the other kinds it is the part
            // before the last dot.
            const auto found = classes.find(row.Kind == ApiKind::Constructor ? std::string(row.Path) : owner);
            if (found == classes.end())
            {
                failures.push_back("no class for " + Describe(_host, row));
                break;
            }
            // A match is removed from this record, so one registration can satisfy one row only:
            // the same row given twice fails the second time.
            Registered& registered = found->second;
            bool matched = false;
            if (row.Kind == ApiKind::Constructor)
            {
                for (auto it = registered.Constructors.begin(); it != registered.Constructors.end() && !matched; ++it)
                    if (SameSignature((*it)->Sig, row.Sig))
                    {
                        registered.Constructors.erase(it);
                        matched = true;
                    }
            }
            else if (row.Kind == ApiKind::Method)
            {
                for (auto it = registered.Methods.begin(); it != registered.Methods.end() && !matched; ++it)
                    if (name == (*it)->GetName().c_str() && (*it)->IsConst() == row.Const &&
                        SameSignature((*it)->GetSignature(), row.Sig))
                    {
                        registered.Methods.erase(it);
                        matched = true;
                    }
            }
            else if (row.Kind == ApiKind::Property)
                matched = registered.Properties.erase(name) == 1;
            else
            {
                for (auto it = registered.Operators.begin(); it != registered.Operators.end() && !matched; ++it)
                    if (name == OperatorNames[it->first] && SameSignature(it->second->GetSignature(), row.Sig))
                    {
                        registered.Operators.erase(it);
                        matched = true;
                    }
            }
            if (!matched)
                failures.push_back("not registered: " + Describe(_host, row));
            break;
        }
        case ApiKind::Function:
        {
            // FindFunctions reads the name from the stack, so it is pushed for the call and popped
            // right after. Matched overloads are not taken off as methods are; surplus ones are
            // found by counting further down.
            lua_pushstring(state, row.Path);
            const std::vector<tether::impl::GenericFunction*>* overloads = _host.FindFunctions(state, -1);
            lua_pop(state, 1);
            bool matched = false;
            // The pointer is tested first, as there is no list when the host has no function of
            // that name.
            for (size_t k = 0; overloads && k < overloads->size() && !matched; ++k)
                matched = SameSignature((*overloads)[k]->GetSignature(), row.Sig);
            if (!matched)
                failures.push_back("not registered: " + Describe(_host, row));
            break;
        }
        case ApiKind::Constant:
        {
            PushPath(state, row.Path);
            // NaN in a row means that the constant is an object: only its being userdata is
            // checked. NaN can serve as this mark because it equals no number, so it could not be
            // an expected value. A missing constant arrives as nil and fails either way.
            const bool object = std::isnan(row.Value);
            if (object ? !lua_isuserdata(state, -1)
                       : !lua_isnumber(state, -1) || lua_tonumber(state, -1) != row.Value)
                failures.push_back(std::string("constant ") + row.Path + " is '" +
                                   tether::impl::DescribeValue(state, -1) + "'");
            lua_pop(state, 1);
            break;
        }
        }
    }

    // Free functions with more overloads than rows.
    std::map<std::string, size_t> function_rows;
    // Counts the rows of each function. With two rows and three overloads the surplus is reported
    // by name only; with fewer overloads than rows, the pass above has already reported the row
    // that found no match.
    for (size_t i = 0; i < _count; ++i)
        if (_rows[i].Kind == ApiKind::Function)
            ++function_rows[_rows[i].Path];
    for (const auto& [path, rows] : function_rows)
    {
        lua_pushstring(state, path.c_str());
        const std::vector<tether::impl::GenericFunction*>* overloads = _host.FindFunctions(state, -1);
        lua_pop(state, 1);
        if (overloads && overloads->size() > rows)
            failures.push_back("extra overloads of " + path);
    }
    // What is left in the records has no row, and it is described with its parameters so that the
    // missing row can be written from the message.
    for (const auto& [path, registered] : classes)
    {
        for (const tether::impl::GenericMethod* method : registered.Methods)
            failures.push_back("extra: " + path + "." + method->GetName().c_str() + "(" +
                               tether::impl::DescribeParams(_host, method->GetSignature()) + ")" +
                               (method->IsConst() ? " const" : ""));
        for (const tether::impl::ConstructorDescriptor* constructor : registered.Constructors)
            failures.push_back("extra: constructor " + path + "(" +
                               tether::impl::DescribeParams(_host, constructor->Sig) + ")");
        for (const std::string& property : registered.Properties)
            failures.push_back("extra: property " + path + "." + property);
        for (const auto& [index, handler] : registered.Operators)
            failures.push_back("extra: " + path + "." + OperatorNames[index] + "(" +
                               tether::impl::DescribeParams(_host, handler->GetSignature()) + ")");
    }
    // Catches what the class records do not hold, such as constants, free functions and whole
    // tables below the unit that no row accounts for.
    std::set<std::string> fields;
    CollectFields(state, _unit, fields);
    for (const std::string& field : fields)
        if (!known.count(field))
            failures.push_back("extra: " + field);
    lua_settop(state, top);
    return failures;
}

namespace {

// Pushes a sample argument for the parameter; false when the class has no sample.
bool PushSample(tether::CHost& _host, lua_State* _state, const tether::impl::ParamInfo& _param,
                const std::map<std::string, std::string>& _samples)
{
    using tether::impl::ParamKind;
    // On success exactly one value has been pushed. On failure a nil may be left behind, so the
    // caller has to reset the stack, as CheckPicks does before each row.
    switch (_param.Kind)
    {
    case ParamKind::ParamBool:
        lua_pushboolean(_state, 1);
        return true;
    case ParamKind::ParamChar:
    case ParamKind::ParamWChar:
        lua_pushstring(_state, "a");
        return true;
    case ParamKind::ParamString:
    case ParamKind::ParamWString:
        // Two characters, so that the sample differs from the one-character string pushed for the
        // character kinds.
        lua_pushstring(_state, "ab");
        return true;
    case ParamKind::ParamClass:
    {
        if (_param.Pointer)
        {
            // A class no unit has registered yet cannot take even nil.
            lua_pushnil(_state);
            return _host.FindClassByType(_param.Type) != nullptr;
        }
        GenericClass* klass = _host.FindClassByType(_param.Type);
        // Samples are looked up by the full script name of the class. A class unknown to the host
        // is treated like one without a sample.
        const auto sample = klass ? _samples.find(klass->GetFullName().c_str()) : _samples.end();
        if (sample == _samples.end())
            return false;
        // A sample is a Lua expression; with "return " before it, the chunk leaves its value as
        // the single result. If compiling or running fails, the error message lies there instead
        // and is popped.
        if (luaL_loadstring(_state, ("return " + sample->second).c_str()) != 0 || lua_pcall(_state, 0, 1, 0) != 0)
        {
            lua_pop(_state, 1);
            return false;
        }
        return true;
    }
    default:
        // The kinds not named above get the number 1.
        lua_pushnumber(_state, 1);
        return true;
    }
}

}  // namespace

// Checks that a call with sample arguments picks the form each row describes. It pushes one sample
// per parameter, asks for the match cost of each competing form, and wants the row's own form to
// be strictly the cheapest. Rows listed in _ties are skipped by their Describe text, and so are
// rows with a parameter that has no sample, without a failure in either case.
std::vector<std::string> CheckPicks(tether::CHost& _host, const ApiRow* _rows, size_t _count,
                                    const std::map<std::string, std::string>& _samples,
                                    const std::set<std::string>& _ties)
{
    std::vector<std::string> failures;
    lua_State* state = _host.GetLuaState();
    const int top = lua_gettop(state);
    for (size_t i = 0; i < _count; ++i)
    {
        const ApiRow& row = _rows[i];
        if ((row.Kind != ApiKind::Method && row.Kind != ApiKind::Function && row.Kind != ApiKind::Constructor) ||
            _ties.count(Describe(_host, row)))
            continue;
        // Clears the arguments of the previous row, including those left when a row was given up
        // halfway.
        lua_settop(state, top);
        bool complete = true;
        for (int p = 0; p < row.Sig.Arity && complete; ++p)
            complete = PushSample(_host, state, row.Sig.Params[p], _samples);
        if (!complete)
            continue;
        // The arguments begin just above the old top. No object is pushed ahead of them, so
        // methods are matched on their parameters alone.
        const int first = top + 1;
        // The forms the call chooses among, with their signatures and constness.
        std::vector<std::pair<Signature, bool>> forms;
        const auto [owner, name] = SplitPath(row.Path);
        if (row.Kind == ApiKind::Function)
        {
            // The name lies above the arguments only for the lookup and is popped before any cost
            // is taken.
            lua_pushstring(state, row.Path);
            if (const auto* overloads = _host.FindFunctions(state, -1))
                for (const tether::impl::GenericFunction* function : *overloads)
                    forms.emplace_back(function->GetSignature(), false);
            lua_pop(state, 1);
        }
        else if (GenericClass* klass = _host.FindClassByName(row.Kind == ApiKind::Constructor ? row.Path
                                                                                            : owner.c_str()))
        {
            if (row.Kind == ApiKind::Constructor)
                for (const tether::impl::ConstructorDescriptor* constructor : klass->GetConstructors())
                    forms.emplace_back(constructor->Sig, false);
            else if (const tether::impl::MethodList* methods = klass->FindMethods(name.c_str(), name.size()))
                for (const tether::impl::GenericMethod* method : *methods)
                    if (method->IsConst() == row.Const)
                        forms.emplace_back(method->GetSignature(), method->IsConst());
        }
        // Both start at the impossible cost, so a form without rivals wins as soon as its own
        // arguments fit.
        int32_t own = tether::impl::CostImpossible;
        int32_t best_other = tether::impl::CostImpossible;
        bool found = false;
        for (const auto& [signature, is_const] : forms)
        {
            const int32_t cost = tether::impl::MatchSignature(_host, state, signature, first, 0, true);
            // Only the first form with the row's signature counts as its own. A second one with
            // the same parameters is treated as a rival and shows up as a tie.
            if (!found && SameSignature(signature, row.Sig))
            {
                own = cost;
                found = true;
            }
            else if (cost < best_other)
                best_other = cost;
        }
        if (!found || own >= tether::impl::CostImpossible)
            failures.push_back("the samples do not reach " + Describe(_host, row));
        else if (best_other <= own)
            failures.push_back("another form is picked or ties for " + Describe(_host, row));
    }
    lua_settop(state, top);
    return failures;
}

std::string EvaluateResult(oxel::lua::CLua& _lua, const std::string& _chunk)
{
    // The global is cleared first, so a chunk that sets nothing cannot return the result of an
    // earlier one. Lua needs no separator between statements: "result = 1 + 1" runs as "result =
    // nil result = 1 + 1" and gives "2".
    if (!_lua.Run("result = nil " + _chunk))
        return "<error>";
    lua_State* state = _lua.GetLuaState();
    lua_getglobal(state, "result");
    // Numbers are converted to text, but booleans, tables and other values give null and are
    // returned as "<nil>", so a chunk has to apply tostring to them itself.
    const char* text = lua_tostring(state, -1);
    // The text is copied before the pop, since Lua may free the string once it is off the stack.
    std::string value = text ? text : "<nil>";
    lua_pop(state, 1);
    return value;
}

}  // namespace oxel::test
