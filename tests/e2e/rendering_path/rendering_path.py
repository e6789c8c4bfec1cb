"""Rendering path: what the program sets for its engine before GTK starts, seen in the
environment that its web process inherits, and pages drawing on that path."""

import glob
import os
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

ENGINE = "WEBKIT_DISABLE_DMABUF_RENDERER"
TOOLKIT = "GDK_DEBUG"
RENDERER = "GSK_RENDERER"
DEVICE = "WEBKIT_WEB_RENDER_DEVICE_FILE"
NO_DEVICE = "/dev/dri/no-render-node"
SKIP = 77

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>rendering</title>%s</head>
<body style="margin:0;background:#fff"><canvas id="gl" width="64" height="64"></canvas>
<canvas id="flat" width="64" height="64"></canvas><script>
  function pixels() {
    const out = {event: 'drawn'};
    const gl = document.getElementById('gl').getContext('webgl');
    if (gl) {
      gl.clearColor(0, 1, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      const px = new Uint8Array(4);
      gl.readPixels(10, 10, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
      out.webgl = Array.from(px);
    } else {
      out.webgl = null;
    }
    const c = document.getElementById('flat').getContext('2d');
    c.fillStyle = 'rgb(200, 30, 60)';
    c.fillRect(0, 0, 64, 64);
    out.canvas = Array.from(c.getImageData(5, 5, 1, 1).data);
    return out;
  }
  addEventListener('load', () => report(pixels()));
</script></body></html>""" % e2e.REPORT_JS


def gpu_device_present():
    """The program's own test, for the machine the scenarios run on."""
    return bool(glob.glob("/dev/dri/renderD*")) or any(
        os.path.exists(p) for p in ("/dev/nvidiactl", "/dev/dxg"))


def on_gl_path():
    """The session sets the engine's variable itself on the GL path (ORMEL_E2E_GL_PATH=1)."""
    return os.environ.get("ORMEL_E2E_GL_PATH") == "1"


def maps_software_gl(pid):
    """Whether process `pid` has the software GL driver or its compiler mapped."""
    return any("swrast_dri" in path or "libLLVM" in path for path in e2e.mapped_files(pid))


def launch_page(s, env=None, binary=None):
    site = s.serve()
    site.add_page("/", PAGE)
    app = s.launch(app_url=site.url("/"), env=env, binary=binary)
    return site, app


def skip(reason):
    print("SKIP %s" % reason)
    sys.exit(SKIP)


# ---- what the engine inherits ------------------------------------------------------------------

def engine_inherits_the_chosen_path(ctx):
    with ctx.session() as s:
        site, app = launch_page(s)
        env = e2e.web_process_environment(app)
        site.wait_event("drawn")
        if on_gl_path():
            e2e.check_equal(env.get(ENGINE), "0", "the session's own engine variable")
            e2e.check_equal(env.get(TOOLKIT), None, TOOLKIT + " with the engine left to the user")
            e2e.check_equal(env.get(DEVICE), None, DEVICE + " with the engine left to the user")
        elif gpu_device_present():
            e2e.check_equal(env.get(ENGINE), None, ENGINE + " with a GPU")
            e2e.check_equal(env.get(TOOLKIT), None, TOOLKIT + " with a GPU")
            e2e.check_equal(env.get(RENDERER), None, RENDERER + " with a GPU")
            e2e.check_equal(env.get(DEVICE), None, DEVICE + " with a GPU")
        else:
            e2e.check_equal(env.get(ENGINE), "1", ENGINE + " without a GPU")
            e2e.check_equal(env.get(TOOLKIT), "gl-disable", TOOLKIT + " without a GPU")
            e2e.check_equal(env.get(RENDERER), "cairo", RENDERER + " without a GPU")
            e2e.check_equal(env.get(DEVICE), NO_DEVICE, DEVICE + " without a GPU")
            # The web process drew with GL (WebGL); the program's own process never loaded it.
            e2e.check(not maps_software_gl(app.pid), "the program's own process maps the software GL driver")


def user_gdk_debug_is_kept(ctx):
    if gpu_device_present() or on_gl_path():
        skip("the program sets nothing on this path")
    with ctx.session() as s:
        site, app = launch_page(s, env={TOOLKIT: "nograbs"})
        env = e2e.web_process_environment(app)
        site.wait_event("drawn")
        e2e.check_equal(env.get(TOOLKIT), "nograbs", "the user's " + TOOLKIT)
        e2e.check_equal(env.get(ENGINE), "1", ENGINE + " still chosen by the program")


def user_engine_choice_is_kept(ctx):
    with ctx.session() as s:
        site, app = launch_page(s, env={ENGINE: "0"})
        env = e2e.web_process_environment(app)
        site.wait_event("drawn")
        e2e.check_equal(env.get(ENGINE), "0", "the user's " + ENGINE)
        e2e.check_equal(env.get(TOOLKIT), None, TOOLKIT + " once the user chose the engine's path")
        e2e.check_equal(env.get(DEVICE), None, DEVICE + " once the user chose the engine's path")


# ---- pages on the chosen path ------------------------------------------------------------------

def webgl_and_canvas_draw(ctx):
    with ctx.session() as s:
        site, _ = launch_page(s)
        drawn = site.wait_event("drawn")
        e2e.check_equal(drawn["webgl"], [0, 255, 0, 255], "the WebGL clear colour read back")
        e2e.check_equal(drawn["canvas"], [200, 30, 60, 255], "the 2D canvas pixel read back")


# ---- a machine with a GPU ----------------------------------------------------------------------

def render_node_keeps_the_defaults(ctx):
    wrapper = os.environ.get("ORMEL_E2E_RENDER_NODE_WRAPPER", "")
    if os.geteuid() != 0 or not os.access(wrapper, os.X_OK):
        skip("a private /dev with a render node needs root and %s" % (wrapper or "the wrapper"))
    if on_gl_path():
        skip("the session already chose the engine's path")
    with ctx.session() as s:
        # The wrapper runs the program in a mount namespace whose /dev shows dri/renderD128.
        launcher = os.path.join(s.dir, "with-render-node")
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nexec "%s" "%s"\n' % (wrapper, ctx.binary))
        os.chmod(launcher, os.stat(launcher).st_mode | stat.S_IXUSR)
        site, app = launch_page(s, binary=launcher)
        try:
            env = e2e.web_process_environment(app)
        except e2e.Failure:
            if app.proc.poll() is not None and "unshare" in app.stderr():
                skip("no private mount namespace here: %s" % app.stderr().strip()[-300:])
            raise
        drawn = site.wait_event("drawn")
        e2e.check_equal(env.get(ENGINE), None, ENGINE + " with a render node")
        e2e.check_equal(env.get(TOOLKIT), None, TOOLKIT + " with a render node")
        e2e.check_equal(drawn["canvas"], [200, 30, 60, 255], "the 2D canvas pixel read back")


if __name__ == "__main__":
    e2e.main({f.__name__: f for f in (engine_inherits_the_chosen_path, user_gdk_debug_is_kept,
                                      user_engine_choice_is_kept, webgl_and_canvas_draw,
                                      render_node_keeps_the_defaults)})
