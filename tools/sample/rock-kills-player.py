# Makes the fight's keys of data/sample/rock-kills.input: a player who, in
# the launcher's own run of the rock variant (tests/Sample/RockKillsRunTest),
# chooses keys from what the game holds each frame, as the in-process kills
# case does, and notes them as timed input. The in-process harness starts
# and steps the game a little differently from the launcher (the wave it
# meets stands a frame or two apart), so keys chosen there miss in the
# launcher's run; chosen in it, they replay frame for frame, the launcher's
# fixed step being deterministic.
#
# Use: in the variant's game folder (QAR_KEEP of that test's run or a copy),
# with the road's lines of rock-kills.input in road.input,
#   gdb -q -batch -x cmds ./TarvoOfOstrel
# where cmds sets QAR_HEADLESS=1, QAR_FRAMES, QAR_RUNTIME_DIR (a folder only
# its owner may open) and QAR_INPUT_SCRIPT=road.input, follows the fork into
# QAR (follow-fork-mode child), sources this file, breaks at
# plat::input::detail::FeedScript with the commands "silent", "python
# onstop()", "continue", and runs. The keys go to OUT; the offsets are those
# of the script layouts (SpawnerLayout.h, EnemyBrainLayout.h, TarvoLayout.h).
import gdb, math
OUT = "fight.txt"
ROAD_END = 1530
SC = {'A': 4, 'C': 6, 'D': 7, 'E': 8, 'S': 22, 'W': 26}
def ev(x): return gdb.parse_and_eval(x)
class St: pass
st = St()
st.last = 0; st.wait_until = 0; st.held = ""; st.queue = {}; st.lines = []; st.started = False
st.hero = None; st.spawner = None; st.wave = None; st.done = False; st.ev = None
def i32(addr): return int(ev("*(int*)(%d)" % addr))
def u32(addr): return int(ev("*(unsigned int*)(%d)" % addr)) & 0xffffffff
def vars_of(o):
    inst = int(ev("(long)AI_pst_GetInstance((OBJ_tdst_GameObject*)%d)" % o))
    if not inst: return 0
    return int(ev("(long)((AI_Instance*)%d)->pc_VarsBuffer" % inst))
def var(o, off, signed=True):
    b = vars_of(o)
    if not b: return 0
    return i32(b + off) if signed else u32(b + off)
def pos(o):
    t = ev("((OBJ_tdst_GameObject*)%d)->pst_Matrices[0].T" % o)
    return (float(t['x']), float(t['y']))
def push(kind, key):
    if st.ev is None:
        st.ev = int(ev("(long)malloc(64)"))
    ev("(void*)memset((void*)%d, 0, 64)" % st.ev)
    e = "((SDL_Event*)%d)" % st.ev
    if kind in ("kd", "ku"):
        sc = SC[key]
        gdb.execute("set var %s->type = %d" % (e, 0x300 if kind == "kd" else 0x301))
        gdb.execute("set var %s->key.state = %d" % (e, 1 if kind == "kd" else 0))
        gdb.execute("set var %s->key.keysym.scancode = (SDL_Scancode)%d" % (e, sc))
        gdb.execute("set var %s->key.keysym.sym = %d" % (e, ord(key.lower())))
    else:
        gdb.execute("set var %s->type = %d" % (e, 0x401 if kind == "md" else 0x402))
        gdb.execute("set var %s->button.button = 1" % e)
        gdb.execute("set var %s->button.state = %d" % (e, 1 if kind == "md" else 0))
        gdb.execute("set var %s->button.clicks = 1" % e)
    ev("(int)SDL_PushEvent((SDL_Event*)%d)" % st.ev)
def text(kind, key):
    return {"kd": "key down " + key, "ku": "key up " + key, "md": "mouse button 0 down", "mu": "mouse button 0 up"}[kind]
def keys(f, evs):
    # evs: (rel, kind, key); rel 1 = this frame f
    for rel, kind, key in evs:
        st.queue.setdefault(f - 1 + rel, []).append((kind, key))
def keys_toward(frm, to):
    cam = int(ev("(long)AI_EvalFunc_VIEWCameraGet_C(0)"))
    c = pos(cam) if cam else (frm[0], frm[1] - 1.0)
    fx, fy = frm[0] - c[0], frm[1] - c[1]
    fl = math.hypot(fx, fy)
    if fl < 1e-3: return "W"
    fx /= fl; fy /= fl
    dx, dy = to[0] - frm[0], to[1] - frm[1]; dl = math.hypot(dx, dy)
    ahead = (dx * fx + dy * fy) / dl; right = (dx * fy - dy * fx) / dl
    k = ""
    if ahead > 0.38: k += "W"
    if ahead < -0.38: k += "S"
    if right > 0.38: k += "D"
    if right < -0.38: k += "A"
    return k
def release():
    r = [(1, "ku", k) for k in st.held]; st.held = ""; return r
def decide(f):
    # the state after picture f-1, as the in-process case sees it after its step
    if st.spawner is None:
        sp = int(ev("(long)OBJ_p_LoadedForKey(0x04001620)"))
        if not sp: return
        st.spawner = sp
    if not st.started:
        if f - 1 <= ROAD_END or var(st.spawner, 0x004) != 3: return
        st.started = True
        st.hero = int(ev("(long)AI_EvalFunc_AIMainActorGet_C(0)"))
        st.wave = [var(st.spawner, 0x164 + 4 + 4 * i, False) for i in range(3)]
        gdb.write("start at %d hero %x wave %s\n" % (f, st.hero, st.wave))
    if var(st.spawner, 0x01c) == 3:
        if not st.done:
            st.done = True
            st.lines.append("# The last death: picture %d" % (f - 1))
            open(OUT, "w").write("\n".join(st.lines) + "\n")
            gdb.write("all dead at %d\n" % (f - 1))
        return
    hero = st.hero
    hp = pos(hero)
    near = None; d = 1e9
    for r in st.wave:
        e = int(ev("(long)AI_pst_LiveObject(%d)" % r))
        if not e or var(e, 300) != 0: continue
        de = math.hypot(pos(e)[0] - hp[0], pos(e)[1] - hp[1])
        if de < d: d = de; near = e
    if var(hero, 412) <= 0 or not near or f - 1 < st.wait_until: return
    drawn = var(hero, 108) != 0
    if drawn and d < 0.9:
        keys(f, [(1, "md", ""), (4, "mu", "")]); st.wait_until = f - 1 + 30
    elif drawn:
        keys(f, [(1, "kd", "C"), (3, "ku", "C")]); st.wait_until = f - 1 + 30
    elif d > 0.85:
        k = keys_toward(hp, pos(near))
        if k != st.held:
            evs = release() + [(1, "kd", c) for c in k]
            st.held = k
            keys(f, evs)
        st.wait_until = f - 1 + 3
    else:
        keys(f, release() + [(2, "kd", "E"), (4, "ku", "E")]); st.wait_until = f - 1 + 20

def onstop():
    f = int(ev("*(unsigned long*)&'plat::input::(anonymous namespace)::g_pictures'")) + 1
    if f == st.last: return
    st.last = f
    if f <= ROAD_END + 1: return
    try:
        decide(f)
    except Exception as x:
        gdb.write("error at %d: %s\n" % (f, x))
    for kind, key in st.queue.pop(f, []):
        push(kind, key)
        st.lines.append("%d %s" % (f, text(kind, key)))
    if f % 300 == 0:
        gdb.write("frame %d\n" % f)
        open(OUT, "w").write("\n".join(st.lines) + "\n")
