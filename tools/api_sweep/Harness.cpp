// The sweep's Lua half: the values, the step runner with its checks, and the generator of steps.
#include "tools/api_sweep/Sweep.h"

namespace oxel::sweep {

// Globals the C++ half gives: API (the registrations), sweep_log(text), sweep_clock(),
// sweep_reports(), sweep_fail(text), sweep_in_call(flag, limit), sweep_frame() (one frame of the
// world), LIMIT_S, SKIP (paths never called), SLOW (paths slow by design: the seconds each may take
// past the limit), NOT_PLAIN (getters left out of the comparison), NOT_REFUSAL (calls whose false
// is an answer, not a refusal: a path, or a method's name on any class), ADOPT (the calls that
// hand a made object to another, with how to make one), HANDOUT (what the first pass makes first),
// WIDGET_TYPES (the widget types the program registers).
const char* const HarnessScript = R"LUA(
N = {0, 1, -1, 0.5, 0.49999997, 2^31, -2^31, 2^31 - 1, 2^32, 2^53, 1e30, -1e30, 1/0, -1/0, 0/0, 2, 3}
T = {"", string.rep("x", 65536), "a\0b", "\255\254\253", "a", "snd_one", "main"}
R = {}          -- every record a step kept, by number
-- The value at a dotted path, nil when a step is missing.
function PATH(p)
  local v = _G
  for part in string.gmatch(p, "[^.]+") do
    if type(v) ~= "table" then return nil end
    v = v[part]
  end
  return v
end
CLASS, FUNC, VALUE = PATH, PATH, PATH
KIND = {}       -- the class of each kept record
local step_no = 0
local read_turn = 0

-- The getters of a class and its bases: zero-argument read-only methods and properties.
local getter_cache = {}
function Getters(class)
  local cached = getter_cache[class]
  if cached then return cached end
  local list, seen = {}, {}
  local function walk(name)
    local c = API.classes[name]
    if not c or seen[name] then return end
    seen[name] = true
    for _, m in ipairs(c.methods) do
      local path = name .. "." .. m.name
      if m.const and #m.params == 0 and not SKIP[path] and not NOT_PLAIN[path] then
        list[#list + 1] = {name = m.name, path = path}
      end
    end
    for _, p in ipairs(c.props) do
      list[#list + 1] = {name = p, path = name .. "." .. p, prop = true}
    end
    for _, b in ipairs(c.bases) do walk(b) end
  end
  walk(class)
  table.sort(list, function(a, b) return a.path < b.path end)
  getter_cache[class] = list
  return list
end

local function read_one(r, g)
  if g.prop then return r[g.name] end
  return r[g.name]()
end

-- What the getters read, as texts; values that are records are left out (each read makes one).
function Snapshot(r)
  local class = KIND_OF(r)
  if not class then return nil end
  local shot = {}
  for _, g in ipairs(Getters(class)) do
    local ok, v = pcall(read_one, r, g)
    if not ok then shot[g.path] = "<error>"
    elseif type(v) ~= "userdata" then shot[g.path] = type(v) .. ":" .. tostring(v) end
  end
  return shot
end

function KIND_OF(v)
  if type(v) ~= "userdata" then return nil end
  local ok, t = pcall(__get_type, v)
  if ok and type(t) == "string" and API.classes[t] then return t end
  return nil
end

-- Reads a kept record with one of its getters, in turn.
local function read_record(i)
  local r = R[i]
  local class = KIND[i]
  if r == nil or class == nil then return end
  local getters = Getters(class)
  if #getters == 0 then return end
  local g = getters[(read_turn + i) % #getters + 1]
  sweep_in_call(true)
  pcall(read_one, r, g)
  sweep_in_call(false)
end

-- The recent records every step, a turning slice of the older ones, and all of them when asked.
function ReadKept(all)
  read_turn = read_turn + 1
  local n = #R
  if all then
    for i = 1, n do read_record(i) end
    return
  end
  for i = math.max(1, n - 15), n do read_record(i) end
  if n > 16 then
    for k = 0, 15 do read_record((read_turn * 16 + k) % (n - 16) + 1) end
  end
end

local function keep(v)
  local class = KIND_OF(v)
  if class then
    R[#R + 1] = v
    KIND[#R] = class
  end
end

local function limit_of(path)
  return LIMIT_S + (SLOW[path] or 0)
end

local function check_time(path, took, limit)
  if took > limit then
    sweep_fail(string.format("%s took %.3f s, over the limit of %g s", path, took, limit))
  end
end

-- One step: the call, timed, its results kept, a refusal checked against the getters of its object.
-- target: the number of the record the call is made on, or nil; refusable: a writing call.
function S(target, path, f, refusable)
  step_no = step_no + 1
  local before = nil
  if target and refusable and R[target] ~= nil then before = Snapshot(R[target]) end
  local reports = sweep_reports()
  local limit = limit_of(path)
  sweep_in_call(true, limit)
  local t0 = sweep_clock()
  local res = {pcall(f)}
  local took = sweep_clock() - t0
  sweep_in_call(false)
  check_time(path, took, limit)
  local reported = sweep_reports() > reports
  local said_false = res[2] == false and #res == 2 and not NOT_REFUSAL[path] and
                     not NOT_REFUSAL[string.match(path, "[^.]+$")]
  local refused = not res[1] or reported or said_false
  if res[1] then
    for i = 2, table.maxn(res) do keep(res[i]) end
  end
  if before and refused then
    local after = Snapshot(R[target])
    for k, v in pairs(before) do
      if after[k] ~= v then
        sweep_fail(string.format("%s was refused (%s) but %s reads %s, was %s", path,
          not res[1] and tostring(res[2]) or reported and "reported" or "returned false", k, tostring(after[k]), v))
      end
    end
  end
  ReadKept(false)
end

-- A full collection, then every kept record read.
function Collect()
  collectgarbage()
  collectgarbage()
  ReadKept(true)
end

-- Shapes: structures that only many related calls build, each one step of the script. Their
-- calls are timed one by one; an adoption that is refused ends the shape.
local function timed(path, f, ...)
  local reports = sweep_reports()
  local limit = limit_of(path)
  sweep_in_call(true, limit)
  local t0 = sweep_clock()
  local ok, res = pcall(f, ...)
  local took = sweep_clock() - t0
  sweep_in_call(false)
  check_time(path, took, limit)
  return ok and res ~= false and sweep_reports() == reports, res
end

local adopters = {}
local function adopter(k)
  local a = adopters[k]
  if not a then
    local row = ADOPT[k]
    a = {path = row.path, class = string.match(row.make, "^([%w_.]+)%("),
         make = assert(loadstring("return " .. row.make)),
         adopt = assert(loadstring("local P, C = ... return " .. row.adopt))}
    adopters[k] = a
  end
  return a
end

local function make(a)
  local ok, made = timed(a.class, a.make)
  if ok and made ~= nil then return made end
  return nil
end

-- A chain of _n new objects from the record _start (or a new one), each adopted by the ADOPT
-- call _k: "chain" new under the last; "tied" also under one shallow root (a second parent to
-- every link); "twice" twice under the last (2^n paths); "web" under the last two. With _let_go,
-- a new head is let go at once (its release walks the whole shape); else the ends are kept.
function CHAIN(k, start, n, kind, let_go)
  local a = adopter(k)
  local head = start and R[start] or make(a)
  if not head then return end
  local root = kind == "tied" and make(a) or nil
  if kind == "tied" and not root then return end
  local last, before = head, nil
  for _ = 1, n do
    local link = make(a)
    if not link then break end
    if not timed(a.path, a.adopt, last, link) then break end
    if kind == "tied" and not timed(a.path, a.adopt, root, link) then break end
    if kind == "twice" and not timed(a.path, a.adopt, last, link) then break end
    if kind == "web" and before and not timed(a.path, a.adopt, before, link) then break end
    before, last = last, link
  end
  if let_go and not start then
    head, root, last, before = nil, nil, nil, nil
    Collect()
    return
  end
  if not start then keep(head) end
  if root then keep(root) end
  if last ~= head then keep(last) end
  ReadKept(false)
end

-- A call between related objects: a chain of _d + 1 new objects (L[1] the top), then _f(L), a call
-- on L[_self] (or a function when _self is nil) that takes others of the chain.
function RELATED(k, d, self, path, f, refusable)
  local a = adopter(k)
  local L = {make(a)}
  if not L[1] then return end
  for i = 2, d + 1 do
    local link = make(a)
    if not link or not timed(a.path, a.adopt, L[i - 1], link) then break end
    L[i] = link
  end
  local first = #R + 1
  for i = 1, #L do keep(L[i]) end
  if #L < d + 1 then return end
  S(self and first + self - 1 or nil, path, function() return f(L) end, refusable)
end

-- Widgets loaded from settings trees the script builds. The names an element may have: every
-- widget type the program registers (WIDGET_TYPES), and the layout boxes.
ELEMENT_NAMES = {"vbox", "hbox"}
for _, name in ipairs(WIDGET_TYPES) do ELEMENT_NAMES[#ELEMENT_NAMES + 1] = name end
-- The Lua widgets' hook: while a load asks it to (DROPPING, pairs {parent, child}), it lets go of
-- what the load was given, each group from its parent, so that nothing holds them any more.
DROPPING = nil
DROP = {
  __CreateInstance = function() return "" end,
  Load = function()
    local list = DROPPING
    DROPPING = nil
    if not list then return end
    for _, pc in ipairs(list) do pcall(function() pc[1].RemoveChild(pc[2]) end) end
    list = nil
    collectgarbage()
  end,
}
local template_kinds = nil      -- {name, id}: the game's first template of each kind
local function game_templates()
  local ok, t = pcall(function() return oxel.core.g_Application.GetSettings().GetChild("GUITemplates", true) end)
  if not ok or not t then return nil end
  if not template_kinds then
    template_kinds = {}
    local seen = {}
    local ok2, c = pcall(function() return t.GetFirstChildRef() end)
    while ok2 and c do
      local name = c.GetId()
      if not seen[name] then
        seen[name] = true
        template_kinds[#template_kinds + 1] = {name = name, id = c.GetValue("id")}
      end
      local at = c
      ok2, c = pcall(function() return at.GetNextSiblingRef() end)
    end
  end
  return t
end
-- An element named ELEMENT_NAMES[i] that names a template of every kind (each widget reads its
-- own): the game's, or with _id each kind's template _id; its Lua widget's table is DROP.
local function element(i, id)
  local e = oxel.core.CSettingsGroup(ELEMENT_NAMES[(i - 1) % #ELEMENT_NAMES + 1])
  e.AddValue("id", "e" .. i)
  for _, k in ipairs(template_kinds or {}) do e.AddValue(k.name, id or k.id) end
  e.AddValue("lua", "main")
  e.AddValue("lua_overload_table", "DROP")
  return e
end
local function own(p, c, name)
  return timed("oxel.core.CSettingsGroup.AddChild",
               function() p.AddChild(oxel.core.SettingsGroupPtrT(c), name or "") end)
end

-- Loads the window _w as the game's windows whose close plays a hide effect: its element names
-- the first window template that has one (what it reports is the window's own matter).
function AS_DIALOG(w)
  local templates = game_templates()
  if not templates then return false end
  local ok, t = pcall(function() return templates.GetChildByAttributeRef("window_template", "hide_effect", "hide_window_effect") end)
  if not ok or not t then return false end
  local e = oxel.core.CSettingsGroup("window")
  e.AddValue("window_template", t.GetValue("id"))
  timed("oxel.gui.CBaseWidget.Load", function() w.Load(e, templates) end)
  return true
end

-- A tree of _n widget elements, named from the _t-th name on, built as CHAIN builds ("chain",
-- "tied", "twice", "web") under a holder group, with templates: the game's, copied ("game"), or
-- for a number c, a template of every kind with the id "self" that holds c elements naming "self"
-- again (a template that loads itself; with two, twice at each level). Loaded into a new widget;
-- with _drop, its Lua widgets' hook lets go of the tree, each template and the templates group.
function LOAD(kind, n, t, tpl, drop)
  if not game_templates() then return end
  local id = tpl ~= "game" and "self" or nil
  local holder = oxel.core.CSettingsGroup("holder")
  local top = element(t, id)
  if not own(holder, top) then return end
  local templates = oxel.core.CSettingsGroup("GUITemplates")
  if not own(holder, templates, "GUITemplates") then return end
  local dropping = {{holder, top}, {holder, templates}}
  if tpl == "game" then
    if not timed("oxel.core.CSettingsGroup.CopyTo", function() game_templates().CopyTo(templates) end) then return end
  else
    for j, k in ipairs(template_kinds) do
      local tm = oxel.core.CSettingsGroup(k.name)
      tm.AddValue("id", "self")
      for _, k2 in ipairs(template_kinds) do tm.AddValue(k2.name, "self") end
      for c = 1, tpl do
        if not own(tm, element(t + j + c, "self")) then return end
      end
      if not own(templates, tm) then return end
      dropping[#dropping + 1] = {templates, tm}
    end
  end
  local root = kind == "tied" and element(t + 1, id) or nil
  if root and not own(top, root) then return end
  local last, before = top, nil
  for i = 1, n do
    local link = element(t + i, id)
    if not own(last, link) then break end
    if kind == "tied" and not own(root, link) then break end
    if kind == "twice" and not own(last, link) then break end
    if kind == "web" and before and not own(before, link) then break end
    before, last = last, link
  end
  last, before, root = nil, nil, nil
  local w = oxel.gui.CWidget("loaded", 0, 0)
  keep(w)
  if not drop then
    keep(holder)
    dropping = nil
  end
  holder = nil
  DROPPING = dropping
  dropping = nil
  S(nil, "oxel.gui.CBaseWidget.Load", function() return w.Load(top, templates) end)
  DROPPING = nil
end

-- _n frames of the world, each followed by the updates of the records in _list ({number,
-- path}): effects, clips and timers change only then.
function FRAMES(n, list)
  for _ = 1, n do
    timed("a frame of the world", sweep_frame)
    for _, u in ipairs(list) do
      local r = R[u[1]]
      if r then S(u[1], u[2], function() return r.Update() end) end
    end
  end
end

)LUA";

// The generator: turns the seed into steps, each logged (sweep_log) before it runs, so that the
// log is the script that replays them.
const char* const GeneratorScript = R"LUA(
local seed_state
local function srand(seed)
  seed_state = seed % 4294967296
  for _ = 1, 8 do seed_state = (1664525 * seed_state + 1013904223) % 4294967296 end
end
local function rand(n)
  seed_state = (1664525 * seed_state + 1013904223) % 4294967296
  return math.floor(seed_state / 4294967296 * n) + 1
end

local pool = {}          -- class -> the numbers of its kept records
local pooled = 0
local classes_kept = 0
local function refresh_pool()
  for i = pooled + 1, #R do
    local c = KIND[i]
    if not pool[c] then
      pool[c] = {}
      classes_kept = classes_kept + 1
    end
    table.insert(pool[c], i)
  end
  pooled = #R
end

-- The classes below a class, itself included, and those above it.
local below, above = {}, {}
for name, c in pairs(API.classes) do
  below[name] = below[name] or {}
  table.insert(below[name], name)
  for _, b in ipairs(c.bases) do
    below[b] = below[b] or {}
    table.insert(below[b], name)
  end
end
for _, list in pairs(below) do table.sort(list) end
local function ancestors(name, out)
  local c = API.classes[name]
  if not c then return out end
  for _, b in ipairs(c.bases) do
    out[#out + 1] = b
    ancestors(b, out)
  end
  return out
end
local function descendants(name, out, seen)
  seen = seen or {}
  for _, d in ipairs(below[name] or {}) do
    if not seen[d] then
      seen[d] = true
      out[#out + 1] = d
      if d ~= name then descendants(d, out, seen) end
    end
  end
  return out
end
local family = {}
local function family_of(name)
  if not family[name] then family[name] = descendants(name, {}) end
  return family[name]
end

local function any_of(classes)
  local found = {}
  for _, c in ipairs(classes) do
    for _, i in ipairs(pool[c] or {}) do found[#found + 1] = i end
  end
  if #found == 0 then return nil end
  return found[rand(#found)]
end

local function pick_record(class)
  return any_of(family_of(class))
end

-- Half the numbers are the first few of the table (0, 1, -1): indexes and counts find what earlier
-- calls put there; the texts likewise favour the names the sample data has (a sound, a font).
-- While set, an object parameter takes an object of its class when one is kept, a number one of
-- the first few and a text one of the sample's names: the first pass makes what hands out new
-- classes this way.
local typed = false
local typed_turn = 0

local function number_arg()
  if typed or rand(2) == 1 then return "N[" .. rand(3) .. "]" end
  return "N[" .. rand(#N) .. "]"
end
local function text_arg()
  if typed then
    -- each name in turn: a lookup made in three rounds tries them all
    typed_turn = typed_turn + 1
    return "T[" .. (#T - 2 + typed_turn % 3) .. "]"
  end
  if rand(2) == 1 then return "T[" .. (#T - 3 + rand(3)) .. "]" end
  return "T[" .. rand(#T) .. "]"
end

local function arg_for(p, self)
  local k = p.kind
  local roll = rand(20)
  if typed and k == "class" and p.class ~= "std.string" and p.class ~= "std.wstring" then roll = rand(10) end
  if roll == 1 then return "nil" end
  if k == "number" then return roll == 2 and text_arg() or number_arg() end
  if k == "bool" then return roll <= 10 and "true" or "false" end
  if k == "text" then return roll == 2 and number_arg() or text_arg() end
  -- a class: the right one, its parent, its child, the object itself, any kept record
  local i
  if roll <= 10 then i = pick_record(p.class)
  elseif roll <= 12 then i = any_of(ancestors(p.class, {}))
  elseif roll <= 14 then
    local kids = {}
    for _, d in ipairs(family_of(p.class)) do if d ~= p.class then kids[#kids + 1] = d end end
    i = any_of(kids)
  elseif roll <= 16 then i = self
  elseif #R > 0 then i = rand(#R) end
  -- a text parameter takes a text half the time: the names it finds things by are texts
  if (p.class == "std.string" or p.class == "std.wstring") and (roll >= 11 or not i) then return text_arg() end
  if i then return "R[" .. i .. "]" end
  return "nil"
end

local function args_for(params, self)
  local list = {}
  for j, p in ipairs(params) do list[j] = arg_for(p, self) end
  return table.concat(list, ", ")
end

-- Every call the sweep makes: constructors, functions, methods and properties.
local entries = {}
for _, name in ipairs(API.class_names) do
  local c = API.classes[name]
  for _, ctor in ipairs(c.ctors) do
    entries[#entries + 1] = {kind = "ctor", class = name, path = name, params = ctor}
  end
  for _, m in ipairs(c.methods) do
    entries[#entries + 1] = {kind = "method", class = name, path = name .. "." .. m.name, name = m.name,
                             params = m.params, const = m.const}
  end
  for _, p in ipairs(c.props) do
    entries[#entries + 1] = {kind = "get", class = name, path = name .. "." .. p, name = p}
    entries[#entries + 1] = {kind = "set", class = name, path = name .. "." .. p, name = p}
  end
end
for _, f in ipairs(API.functions) do
  entries[#entries + 1] = {kind = "function", path = f.path, params = f.params}
end
CALLED = {}
local callable = {}
for _, e in ipairs(entries) do
  if not SKIP[e.path] and not SKIP[(e.class or "") .. ".*"] and string.sub(e.path, 1, #ONLY) == ONLY then
    callable[#callable + 1] = e
  end
end
CALLABLE = callable
-- The calls an object of each class takes: its own members and its bases'.
members = {}
do
  local by_class = {}
  for _, e in ipairs(callable) do
    if e.kind == "method" or e.kind == "get" or e.kind == "set" then
      by_class[e.class] = by_class[e.class] or {}
      table.insert(by_class[e.class], e)
    end
  end
  for name in pairs(API.classes) do
    local list, seen = {}, {}
    local function walk(n)
      if seen[n] then return end
      seen[n] = true
      for _, e in ipairs(by_class[n] or {}) do list[#list + 1] = e end
      for _, b in ipairs(API.classes[n] and API.classes[n].bases or {}) do walk(b) end
    end
    walk(name)
    if #list > 0 then members[name] = list end
  end
end

local function quote(s) return string.format("%q", s) end

-- The text of one step for the entry, or nil when no object of its class is kept yet.
local function step_for(e, fixed)
  if e.kind == "ctor" then
    return "S(nil, " .. quote(e.path) .. ", function() return CLASS(" .. quote(e.class) .. ")(" ..
           args_for(e.params, nil) .. ") end)"
  elseif e.kind == "function" then
    return "S(nil, " .. quote(e.path) .. ", function() return FUNC(" .. quote(e.path) .. ")(" ..
           args_for(e.params, nil) .. ") end)"
  end
  local i = fixed or pick_record(e.class)
  if not i then return nil end
  local o = "R[" .. i .. "]"
  if e.kind == "method" then
    return "S(" .. i .. ", " .. quote(e.path) .. ", function() return " .. o .. "." .. e.name .. "(" ..
           args_for(e.params, i) .. ") end" .. (e.const and "" or ", true") .. ")"
  elseif e.kind == "get" then
    return "S(" .. i .. ", " .. quote(e.path) .. ", function() return " .. o .. "." .. e.name .. " end)"
  else
    local k = rand(3)
    local value = k == 1 and number_arg() or k == 2 and text_arg() or (#R > 0 and "R[" .. rand(#R) .. "]" or "nil")
    return "S(" .. i .. ", " .. quote(e.path) .. ", function() " .. o .. "." .. e.name .. " = " .. value ..
           " end, true)"
  end
end

-- Shapes, drawn like the calls: chains and webs of made objects by each adoption, calls between
-- related objects, and frames passing.
local function is_a(class, base)
  if class == base then return true end
  for _, a in ipairs(ancestors(class, {})) do
    if a == base then return true end
  end
  return false
end
-- How an object of the class goes into the parameter: as it is (""), in a holder made of it (the
-- holder's class), or not at all (nil).
local function fits(p, class)
  if p.kind ~= "class" then return nil end
  if is_a(class, p.class) then return "" end
  local holder = API.classes[p.class]
  for _, ctor in ipairs(holder and holder.ctors or {}) do
    if #ctor == 1 and ctor[1].kind == "class" and is_a(class, ctor[1].class) then return p.class end
  end
  return nil
end
local shapes = {}
local related = {}              -- methods of a made object that take another
local related_functions = {}    -- functions that take two: drawn half the time, being few
-- How often each is drawn in a pass of the ~2,000 entries: chains and webs, which may take many
-- thousands of calls, twice; calls between related objects and frames, which take a few, eight
-- times.
local CHAIN_WEIGHT, SHAPE_WEIGHT = 2, 8
-- (with --only, the chains of the adoptions it names, and the calls it names between related objects)
for k, row in ipairs(ADOPT) do
  do
    local made = string.match(row.make, "^([%w_.]+)%(")
    local parent = string.match(row.path, "^(.*)%.[^.]+$")
    if string.sub(row.path, 1, #ONLY) == ONLY then
      for _, kind in ipairs({"chain", "tied", "twice", "web"}) do
        shapes[#shapes + 1] = {kind = kind, k = k, parent = parent, weight = CHAIN_WEIGHT}
      end
    end
    related[k] = {}
    related_functions[k] = {}
    for _, e in ipairs(callable) do
      if e.kind == "method" or e.kind == "function" then
        local fitting = 0
        for _, p in ipairs(e.params) do
          if fits(p, made) then fitting = fitting + 1 end
        end
        if e.kind == "method" and fitting >= 1 and is_a(made, e.class) then
          table.insert(related[k], e)
        elseif e.kind == "function" and fitting >= 2 then
          table.insert(related_functions[k], e)
        end
      end
    end
    if #related[k] + #related_functions[k] > 0 then
      shapes[#shapes + 1] = {kind = "related", k = k, made = made, weight = SHAPE_WEIGHT}
    end
  end
end
shapes[#shapes + 1] = {kind = "frames", weight = SHAPE_WEIGHT}

-- Widgets loaded from trees the script builds, of every tree kind (with --only, when it names
-- the widgets' Load).
if #WIDGET_TYPES > 0 and string.sub("oxel.gui.CBaseWidget.Load", 1, #ONLY) == ONLY then
  for _, tree in ipairs({"chain", "tied", "twice", "web"}) do
    shapes[#shapes + 1] = {kind = "load", tree = tree, weight = CHAIN_WEIGHT}
  end
end
-- Calls between objects of different shapes: drawn once there are two shapes to relate.
shapes[#shapes + 1] = {kind = "between", weight = SHAPE_WEIGHT}

-- Sizes spread evenly over the orders of magnitude up to the largest: mostly small, some large.
local function shape_size(largest)
  if largest <= 1 then return 1 end
  return math.max(1, math.floor(math.exp((rand(1001) - 1) / 1000 * math.log(largest))))
end

local function related_step(shape)
  local list = related[shape.k]
  if #list == 0 or (#related_functions[shape.k] > 0 and rand(2) == 1) then list = related_functions[shape.k] end
  local e = list[rand(#list)]
  local d = rand(4)
  local self = e.kind == "method" and rand(d + 1) or nil
  local args, first = {}, true
  for j, p in ipairs(e.params) do
    local holder = fits(p, shape.made)
    if holder then
      -- a function's first object is the deepest; the others are above it, or anywhere in the
      -- chain but the object the method is called on
      local at
      if not self and first then at = d + 1
      elseif not self then at = rand(d)
      else
        at = rand(d)
        if at >= self then at = at + 1 end
      end
      first = false
      args[j] = holder == "" and "L[" .. at .. "]" or "CLASS(" .. quote(holder) .. ")(L[" .. at .. "])"
    else
      args[j] = arg_for(p, nil)
    end
  end
  local call = self and ("L[" .. self .. "]." .. e.name) or ("FUNC(" .. quote(e.path) .. ")")
  return "RELATED(" .. shape.k .. ", " .. d .. ", " .. tostring(self) .. ", " .. quote(e.path) ..
         ", function(L) return " .. call .. "(" .. table.concat(args, ", ") .. ") end" ..
         ((e.kind == "method" and not e.const) and ", true" or "") .. ")", e.path
end

-- Frames, with the updates of the newest records that change on them.
local function frames_step()
  local list = {}
  for i = #R, math.max(1, #R - 63), -1 do
    local class = KIND[i]
    if class and #list < 8 then
      for _, e in ipairs(members[class] or {}) do
        if e.name == "Update" and e.kind == "method" and #e.params == 0 then
          list[#list + 1] = "{" .. i .. ", " .. quote(e.path) .. "}"
          break
        end
      end
    end
  end
  return "FRAMES(" .. rand(60) .. ", {" .. table.concat(list, ", ") .. "})"
end

local function load_step(shape)
  local n = shape_size(shape.tree == "twice" and math.min(SHAPE_MAX, 40) or
                       shape.tree == "web" and math.min(SHAPE_MAX, 60) or SHAPE_MAX)
  local r = rand(4)
  local tpl = r <= 2 and quote("game") or tostring(r - 2)
  return "LOAD(" .. quote(shape.tree) .. ", " .. n .. ", " .. rand(#ELEMENT_NAMES) .. ", " .. tpl .. ", " ..
         tostring(rand(2) == 1) .. ")"
end

local shape_kept = {}          -- the record numbers each shape step kept: {first, last}
local between_cache = {}
-- The calls that take an object of class _b, made on one of class _a (methods), or taking one of
-- each (functions).
local function between_entries(a, b)
  local key = a .. "|" .. b
  if between_cache[key] then return between_cache[key] end
  local list = {}
  for _, e in ipairs(callable) do
    if e.kind == "method" and is_a(a, e.class) then
      for _, p in ipairs(e.params) do
        if fits(p, b) then list[#list + 1] = e break end
      end
    elseif e.kind == "function" then
      local first, second = nil, false
      for j, p in ipairs(e.params) do
        if not first and fits(p, a) then first = j elseif first and fits(p, b) then second = true end
      end
      if second then list[#list + 1] = e end
    end
  end
  between_cache[key] = list
  return list
end

-- The call of _e on record _a (or with _a first) that takes record _b.
local function between_call(e, a, b)
  local args, placed_a, placed_b = {}, e.kind == "method", false
  for j, p in ipairs(e.params) do
    local holder_a = not placed_a and fits(p, KIND[a])
    local holder_b = placed_a and not placed_b and fits(p, KIND[b])
    if holder_a then
      placed_a = true
      args[j] = holder_a == "" and "R[" .. a .. "]" or "CLASS(" .. quote(holder_a) .. ")(R[" .. a .. "])"
    elseif holder_b then
      placed_b = true
      args[j] = holder_b == "" and "R[" .. b .. "]" or "CLASS(" .. quote(holder_b) .. ")(R[" .. b .. "])"
    else
      args[j] = arg_for(p, a)
    end
  end
  if not placed_b then return nil end
  if e.kind == "method" then
    return "S(" .. a .. ", " .. quote(e.path) .. ", function() return R[" .. a .. "]." .. e.name .. "(" ..
           table.concat(args, ", ") .. ") end" .. (e.const and "" or ", true") .. ")"
  end
  return "S(nil, " .. quote(e.path) .. ", function() return FUNC(" .. quote(e.path) .. ")(" ..
         table.concat(args, ", ") .. ") end)"
end

-- One object of each of two or three shapes, and a call of one entry from each to the next, the
-- last to the first: a ring (two fades naming each other's widget, each window drawing the next).
local function between_step()
  local m = rand(3) == 1 and 3 or 2
  if #shape_kept < m then return nil end
  local picked, used = {}, {}
  for _ = 1, m do
    local s
    repeat s = rand(#shape_kept) until not used[s] or #shape_kept < m
    used[s] = true
    local range = shape_kept[s]
    picked[#picked + 1] = range[1] + rand(range[2] - range[1] + 1) - 1
  end
  local list = between_entries(KIND[picked[1]], KIND[picked[2]])
  if #list == 0 then return nil end
  local e = list[rand(#list)]
  local calls = {}
  for i = 1, m do
    local a, b = picked[i], picked[i % m + 1]
    local text = between_call(e, a, b)
    if text then calls[#calls + 1] = text end
  end
  return table.concat(calls, " "), e.path
end

local function shape_step(shape)
  if shape.kind == "frames" then return frames_step() end
  if shape.kind == "related" then return related_step(shape) end
  if shape.kind == "load" then return load_step(shape) end
  if shape.kind == "between" then return between_step() end
  local n = shape_size(shape.kind == "twice" and math.min(SHAPE_MAX, 40) or
                       shape.kind == "web" and math.min(SHAPE_MAX, 60) or SHAPE_MAX)
  local start = rand(2) == 1 and pick_record(shape.parent) or nil
  return "CHAIN(" .. shape.k .. ", " .. tostring(start) .. ", " .. n .. ", " .. quote(shape.kind) ..
         (not start and rand(2) == 1 and ", true" or "") .. ")"
end

local function run(text)
  sweep_log(text)
  local f, err = loadstring(text)
  if not f then sweep_fail("the sweep made a step that does not compile: " .. tostring(err) .. "\n" .. text) end
  f()
end

-- A writing method of the record's class, for the record made writable.
local function writer_of(class)
  local list = {}
  local function walk(name, seen)
    local c = API.classes[name]
    if not c or seen[name] then return end
    seen[name] = true
    for _, m in ipairs(c.methods) do
      if not m.const and not SKIP[name .. "." .. m.name] then list[#list + 1] = {name = name, m = m} end
    end
    for _, b in ipairs(c.bases) do walk(b, seen) end
  end
  walk(class, {})
  if #list == 0 then return nil end
  return list[rand(#list)]
end

-- The record numbers a step was made on: a call's target, a chain's start.
local function target_of(text)
  return tonumber(string.match(text, "^S%((%d+),"))
end

-- Runs _count calls of the sweep seeded with _seed, from call number _from; with _first_pass,
-- every entry is first made once, each as soon as an object of its class is kept.
function Sweep(seed, from, count, first_pass)
  srand(seed * 7919 + from)
  -- The objects scripts find made: the object constants of the units and the game's field.
  for _, path in ipairs(API.objects) do
    run("S(nil, " .. quote(path) .. ", function() return VALUE(" .. quote(path) .. ") end)")
  end
  refresh_pool()
  local made = 0
  local turn = 0
  local function after_step(text, burst)
    made = made + 1
    turn = turn + 1
    refresh_pool()
    -- a burst on the same object: calls on one object in every order show what one leaves
    -- behind for the next
    local target = burst and target_of(text)
    local calls_of = target and members[KIND[target]]
    if calls_of then
      for _ = 1, rand(8) do
        if made >= count then break end
        local other = calls_of[rand(#calls_of)]
        run(step_for(other, target))
        CALLED[other.path] = true
        made = made + 1
        refresh_pool()
      end
    end
    if turn % 50 == 0 then run("Collect()") end
    if turn % 25 == 0 and #R > 0 then
      local i = rand(#R)
      local w = writer_of(KIND[i])
      if w then
        run("__const(R[" .. i .. "], false)")
        run("S(" .. i .. ", " .. quote(w.name .. "." .. w.m.name) .. ", function() return R[" .. i .. "]." ..
            w.m.name .. "(" .. args_for(w.m.params, i) .. ") end, true)")
        made = made + 1
      end
    end
  end
  local function shuffle(list)
    for j = #list, 2, -1 do
      local k = rand(j)
      list[j], list[k] = list[k], list[j]
    end
  end
  if first_pass then
    -- what only a particular value hands out, made so first
    for _, h in ipairs(HANDOUT) do
      if string.sub(h.path, 1, #ONLY) == ONLY then
        run("S(nil, " .. quote(h.path) .. ", function() return " .. h.make .. " end)")
        after_step("")
      end
    end
    -- rounds over the entries not made yet, until a round makes none: what an earlier entry
    -- hands out lets a later round make the calls on it
    -- hands out lets a later round make the calls on it; when a round makes none, a round over
    -- every entry again (other values hand out other objects) goes on while it finds new classes
    local left = {}
    for j = 1, #callable do left[j] = callable[j] end
    local again = {}
    for j = 1, #callable do again[j] = callable[j] end
    local retries = 0
    local idle = false
    repeat
      shuffle(left)
      local still = {}
      for _, e in ipairs(left) do
        local text = not CALLED[e.path] and step_for(e)
        if text then
          CALLED[e.path] = true
          run(text)
          after_step(text)
        elseif not CALLED[e.path] then
          still[#still + 1] = e
        end
      end
      local progress = #still < #left
      left = still
      if not progress and #left > 0 and retries == 0 then
        -- the const overloads answer a read-only record: one record of each class made so
        retries = 1
        local classes_before = classes_kept
        local names = {}
        for class in pairs(pool) do names[#names + 1] = class end
        table.sort(names)
        for _, class in ipairs(names) do
          local i = pool[class][1]
          local consts = {}
          for _, e in ipairs(members[class] or {}) do
            if e.kind == "method" and e.const then consts[#consts + 1] = e end
          end
          if R[i] and #consts > 0 then
            run("__const(R[" .. i .. "], true)")
            for _, e in ipairs(consts) do
              local text = step_for(e, i)
              CALLED[e.path] = true
              run(text)
              made = made + 1
            end
            run("__const(R[" .. i .. "], false)")
            refresh_pool()
          end
        end
        progress = classes_kept > classes_before
      elseif not progress and #left > 0 and retries < 5 then
        retries = retries + 1
        local classes_before, left_before = classes_kept, #left
        typed = true
        typed_turn = retries
        shuffle(again)
        for _, e in ipairs(again) do
          local text = step_for(e)
          if text then
            CALLED[e.path] = true
            run(text)
            after_step(text)
          end
        end
        typed = false
        -- what the round made itself counts too
        local still_left = {}
        for _, e in ipairs(left) do
          if not CALLED[e.path] then still_left[#still_left + 1] = e end
        end
        left = still_left
        progress = classes_kept > classes_before or #left < left_before
        if not progress and not idle then
          idle, progress = true, true     -- one more round: its values are drawn anew
        elseif progress then
          idle = false
        end
      end
    until not progress or #left == 0
  end
  -- Then the drawn steps: each pass takes every entry and every shape once (the shapes several
  -- times), in an order of its own.
  local order = {}
  for j = 1, #callable do order[j] = {call = callable[j]} end
  for _, shape in ipairs(shapes) do
    for _ = 1, shape.weight do order[#order + 1] = {shape = shape} end
  end
  while made < count do
    shuffle(order)
    local made_before = made
    for _, step in ipairs(order) do
      if made >= count then break end
      if step.call then
        local text = step_for(step.call)
        if text then
          CALLED[step.call.path] = true
          run(text)
          after_step(text, true)
        end
      else
        local text, path = shape_step(step.shape)
        if text then
          local kept_before = #R
          run(text)
          if path then CALLED[path] = true end
          made = made + 1
          turn = turn + 1
          refresh_pool()
          if #R > kept_before and step.shape.kind ~= "frames" and step.shape.kind ~= "between" then
            shape_kept[#shape_kept + 1] = {kept_before + 1, #R}
          end
        end
      end
    end
    if made == made_before then break end
  end
  run("Collect()")
  -- what this run could not reach: no record of the class came its way
  if COVERAGE ~= "" then
    local out = io.open(COVERAGE, "a")
    if out then
      for _, e in ipairs(callable) do
        if not CALLED[e.path] then out:write("uncalled\t", e.path, "\t", e.class or "", "\n") end
      end
      out:write("end\n")
      out:close()
    end
  end
end
)LUA";

}  // namespace oxel::sweep
