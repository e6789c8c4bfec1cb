"""The installed tree (`cmake --install`) and the Debian package (`cpack -G DEB`) of a build tree.

Every scenario installs or packages into temporary folders of its own. The ones that start a
program run it on the end-to-end harness's private display and session bus, with the installed
tree on the search paths a desktop gives it (PATH, XDG_DATA_DIRS).
"""

import contextlib
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "harness"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "menu"))
import ormel_e2e as e2e  # noqa: E402
import menu  # noqa: E402  (the menu probe and the menu as a user sees it)

BUILD_DIR = os.environ["ORMEL_PACKAGING_BUILD_DIR"]
SOURCE_DIR = os.environ["ORMEL_PACKAGING_SOURCE_DIR"]
# The Release tree of the packaged program, inside the test tree; its build uses this many jobs.
RELEASE_DIR = os.path.join(BUILD_DIR, "packaging-release")
BUILD_JOBS = 4
VERSION = os.environ["ORMEL_PACKAGING_VERSION"]
APP_ID = "com.ormelcoaching.desktop"
DESKTOP_ID = APP_ID + ".desktop"
PACKAGE = "ormel-desktop"
MIB = 1024 * 1024

# The installed tree, relative to the prefix: path -> mode.
EXECUTABLE, DATA = 0o755, 0o644
TREE = {
    "bin/ormel-desktop": EXECUTABLE,
    "libexec/ormel-desktop/ormel-desktop": EXECUTABLE,
    "share/applications/" + DESKTOP_ID: DATA,
    "share/metainfo/" + APP_ID + ".metainfo.xml": DATA,
    "share/icons/hicolor/32x32/apps/" + APP_ID + ".png": DATA,
    "share/icons/hicolor/128x128/apps/" + APP_ID + ".png": DATA,
    "share/icons/hicolor/256x256/apps/" + APP_ID + ".png": DATA,
    "share/icons/hicolor/scalable/apps/" + APP_ID + ".svg": DATA,
    "share/man/man1/ormel-desktop.1.gz": DATA,
    "share/locale/fr/LC_MESSAGES/ormel-desktop.mo": DATA,
    "share/doc/ormel-desktop/copyright": DATA,
    "share/doc/ormel-desktop/changelog.gz": DATA,
    "share/lintian/overrides/ormel-desktop": DATA,
}
# The command users run, and the program proper that it starts.
COMMAND = "bin/ormel-desktop"
PROGRAM = "libexec/ormel-desktop/ormel-desktop"


def run(argv, env=None, cwd=None, timeout=300):
    """Runs a tool; returns (status, standard output, standard error)."""
    done = subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def run_ok(argv, **kwargs):
    status, out, err = run(argv, **kwargs)
    e2e.check(status == 0, "%s exited %d\n%s%s" % (" ".join(argv), status, out, err))
    return out


@contextlib.contextmanager
def temporary_dir():
    path = tempfile.mkdtemp(prefix="ormel-packaging-")
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def install(prefix, strip=True):
    argv = ["cmake", "--install", BUILD_DIR, "--prefix", prefix]
    run_ok(argv + (["--strip"] if strip else []))
    return prefix


def files_under(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = os.lstat(path).st_mode & 0o7777
    return found


def file_kind(path):
    return run_ok(["file", "--brief", path])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    e2e.check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def hicolor_dirs():
    """The hicolor theme's folders of application icons: name -> nominal size."""
    dirs, section = {}, None
    with open("/usr/share/icons/hicolor/index.theme") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("["):
                section = {} if line.endswith("/apps]") else None
                if section is not None:
                    dirs[line[1:-1]] = section
            elif section is not None and "=" in line:
                key, value = line.split("=", 1)
                section[key] = value
    return {name: int(s["Size"]) for name, s in dirs.items() if s.get("Context") == "Applications"}


def desktop_env(prefix, base=None):
    """The variables a desktop session gives its programs, with the installed tree first."""
    env = dict(base if base is not None else os.environ)
    env["PATH"] = os.path.join(prefix, "bin") + ":/usr/bin:/bin"
    env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":/usr/share"
    return env


# ---- the installed tree ----------------------------------------------------------------------

def installed_tree(ctx):
    with temporary_dir() as tmp:
        for strip, kind in ((True, "stripped"), (False, "not stripped")):
            prefix = install(os.path.join(tmp, "stripped" if strip else "plain"), strip=strip)
            e2e.check_equal(files_under(prefix), TREE, "installed files and their modes")
            # The command runs before any dynamic loader could: it is linked statically.
            for path, linked in ((COMMAND, "static"), (PROGRAM, "dynamically linked")):
                binary = os.path.join(prefix, path)
                description = file_kind(binary)
                e2e.check("ELF" in description and "executable" in description and linked in description,
                          "%s is no %s executable: %s" % (path, linked, description))
                e2e.check(description.rstrip().endswith(", " + kind), "%s is not %s: %s" % (path, kind, description))
                if strip:
                    print("stripped %s: %d bytes" % (path, os.path.getsize(binary)))
                    e2e.check(os.path.getsize(binary) < 2 * MIB, "the stripped %s is 2 MiB or more" % path)
            # The installed program finds its catalogues from its own folder, under any prefix.
            env = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
            usage = run_ok([os.path.join(prefix, COMMAND), "--help"], env=dict(env, LANG="fr_FR.UTF-8"))
            e2e.check(usage.startswith("Utilisation : ormel-desktop"), "--help under a French session: %r" % usage)

        # Each icon sits in a folder of application icons that the hicolor theme lists, at the
        # size the theme says that folder holds.
        # The scalable one is a drawing.
        theme = hicolor_dirs()
        for path in TREE:
            m = re.fullmatch(r"share/icons/hicolor/(.+)/" + re.escape(APP_ID) + r"\.(png|svg)", path)
            if not m:
                continue
            e2e.check(m.group(1) in theme, "the hicolor theme has no folder %s" % m.group(1))
            if m.group(2) == "svg":
                with open(os.path.join(prefix, path), errors="replace") as f:
                    e2e.check("<svg" in f.read(), path + " is no SVG drawing")
                continue
            size = theme[m.group(1)]
            e2e.check_equal(png_size(os.path.join(prefix, path)), (size, size), "pixels of " + path)


def man_page_text(prefix):
    with gzip.open(os.path.join(prefix, "share/man/man1/ormel-desktop.1.gz"), "rt") as f:
        return f.read()


def installed_files_validate(ctx):
    with temporary_dir() as root:
        # A tree laid out as on a system, so that the metainfo is checked against the desktop
        # entry and icons beside it.
        prefix = install(os.path.join(root, "usr"))
        entry = os.path.join(prefix, "share/applications", DESKTOP_ID)
        run_ok(["desktop-file-validate", entry])
        run_ok(["appstreamcli", "validate-tree", "--no-net", "--pedantic", root])

        page = man_page_text(prefix)
        e2e.check(page.startswith('.TH ORMEL-DESKTOP 1 ') and '"ormel-desktop %s"' % VERSION in page,
                  "the manual page's title line names another program or version: " + page.splitlines()[0])
        sections = re.findall(r"^\.SH (.+)$", page, re.M)
        e2e.check_equal(sections, ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES",
                                   "EXIT STATUS"], "sections of the manual page")
        for text in ("ORMEL_APP_URL", "AT_SPI_BUS_ADDRESS", "$XDG_DATA_HOME/" + APP_ID, "cookies.sqlite",
                     "$XDG_CACHE_HOME/" + APP_ID, "\\-\\-version", "\\-\\-help", "\\-\\-gapplication\\-service",
                     "One instance runs per session", ".B 2\n"):
            e2e.check(text in page, "the manual page does not mention " + text)
        # The page says what the program no longer does.
        for text in ("takes no options", "new, independent window"):
            e2e.check(text not in page, "the manual page still says " + text)

        # The desktop's own words in English, the program's own French beside them.
        with open(entry) as f:
            lines = f.read().splitlines()
        e2e.check("Comment=Desktop window for the Ormel Coaching web application" in lines, "the entry's Comment")
        e2e.check("Comment[fr]=Fenêtre de bureau pour l’application web Ormel Coaching" in lines,
                  "the entry's French Comment")
        # groff reports every problem it finds in the source.
        status, out, err = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                os.path.join(prefix, "share/man/man1/ormel-desktop.1.gz")],
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        e2e.check(status == 0 and not err.strip(), "man reports problems in the page:\n" + err)


def find_entry(env):
    status, out, err = run([os.environ["ORMEL_PACKAGING_FIND_ENTRY"], DESKTOP_ID], env=env)
    if status != 0:
        return None
    return dict(line.split("\t", 1) for line in out.splitlines())


def entry_found_by_gio(ctx):
    with temporary_dir() as tmp:
        prefix = install(os.path.join(tmp, "prefix"))
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        env = desktop_env(prefix, {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                                   "XDG_CONFIG_HOME": os.path.join(home, ".config"), "LANG": "C.UTF-8"})
        found = find_entry(env)
        e2e.check(found is not None, "GIO finds no desktop entry %s with the tree on its paths" % DESKTOP_ID)
        e2e.check_equal(found, {
            "file": os.path.join(prefix, "share/applications", DESKTOP_ID),
            "name": "Ormel Coaching",
            "executable": "ormel-desktop",
            "icon": APP_ID,
            "startup-wm-class": APP_ID,
            "shown": "yes",
            "listed": "yes",
        }, "the desktop entry as GIO reads it")


# ---- the installed program ---------------------------------------------------------------------

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>installed</title>%s</head>
<body><script>addEventListener('load', () => report({event: 'loaded'}));</script></body></html>""" % e2e.REPORT_JS


def x_property(s, window, name):
    return s.run(["xprop", "-id", str(window), name])


def installed_program_starts_and_ends(ctx):
    with temporary_dir() as tmp, ctx.session() as s:
        prefix = install(os.path.join(tmp, "prefix"))
        site = s.serve()
        site.add_page("/", PAGE)
        env = desktop_env(prefix, s.env)
        app = s.launch(app_url=site.url("/"), binary=os.path.join(prefix, "bin", "ormel-desktop"),
                       env={"PATH": env["PATH"], "XDG_DATA_DIRS": env["XDG_DATA_DIRS"]})
        window = app.window()
        site.wait_event("loaded", 30)
        e2e.check_equal(s.window_name(window), "Ormel Coaching", "window title")
        # The desktop groups the window with its launcher by the application id and the X class.
        e2e.check_equal(re.findall(r'"([^"]*)"', x_property(s, window, "_GTK_APPLICATION_ID")), [APP_ID],
                        "the window's application id")
        wm_class = re.findall(r'"([^"]*)"', x_property(s, window, "WM_CLASS"))
        e2e.check(APP_ID in wm_class, "StartupWMClass %s is not among the window's WM_CLASS %r" % (APP_ID, wm_class))
        s.close_like_window_manager(window)
        e2e.check_equal(app.wait_exit(), 0, "exit status after the window was closed")


def installed_menu_names_the_entry(ctx):
    with temporary_dir() as tmp, ctx.session() as s:
        prefix = install(os.path.join(tmp, "prefix"))
        env = desktop_env(prefix, s.env)
        menus, _ = menu.run_probe(s, menu.keys_site(s),
                                  env={"PATH": env["PATH"], "XDG_DATA_DIRS": env["XDG_DATA_DIRS"]})
        menu.check_menus(menus, menu.expected_menu("Ormel Coaching"))


# ---- the Debian package ------------------------------------------------------------------------

def build_package(out, tree=BUILD_DIR):
    """Runs CPack for the build tree `tree` into `out`, where it also keeps its staging tree;
    returns the .deb's path."""
    run_ok(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(tree, "CPackConfig.cmake")],
           cwd=tree, timeout=540)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    e2e.check_equal(len(debs), 1, "packages written (%r)" % debs)
    return os.path.join(out, debs[0])


def parse_depends(line):
    """[(package, operator or None, version or None)] of a Depends line without alternatives."""
    out = []
    for item in line.split(","):
        e2e.check("|" not in item, "unexpected alternative in Depends: " + item)
        m = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?:\s*\((<<|<=|=|>=|>>)\s*([^)\s]+)\))?\s*", item)
        e2e.check(m is not None, "malformed dependency %r" % item)
        out.append(m.groups())
    return out


def package_fields_and_files(ctx):
    with temporary_dir() as tmp:
        deb = build_package(os.path.join(tmp, "out"))
        arch = run_ok(["dpkg", "--print-architecture"]).strip()
        e2e.check_equal(os.path.basename(deb), "%s_%s_%s.deb" % (PACKAGE, VERSION, arch), "package file name")

        def field(name):
            return run_ok(["dpkg-deb", "--field", deb, name]).strip()

        expected = {"Package": PACKAGE, "Version": VERSION, "Architecture": arch, "Section": "web",
                    "Priority": "optional"}
        e2e.check_equal({k: field(k) for k in expected}, expected, "control fields")
        e2e.check(field("Maintainer").startswith("Ormel Coaching"), "maintainer: " + field("Maintainer"))
        description = field("Description").splitlines()
        e2e.check_equal(description[0], "desktop window for the Ormel Coaching web application", "synopsis")
        e2e.check(len(description) > 1 and all(len(l) <= 80 for l in description),
                  "the extended description is missing or has lines over 80 columns: %r" % description)

        # Computed from the program's needed libraries: the toolkit, the engine and the C and
        # C++ run-times, each known to dpkg here at a version that satisfies it.
        depends_line = field("Depends")
        print("Depends: " + depends_line)
        depends = parse_depends(depends_line)
        names = [name for name, _, _ in depends]
        for needed in ("libgtk-4-1", "libwebkitgtk-6.0-4", "libglib2.0-0", "libc6", "libstdc++6"):
            e2e.check(needed in names, "Depends lacks %s: %s" % (needed, depends_line))
        e2e.check(not [n for n in names if n.endswith("-dev")], "Depends names a development package")
        # The dictionaries the engine checks spelling with, in the program's languages.
        e2e.check_equal(field("Recommends"), "hunspell-fr, hunspell-en-us", "Recommends")
        for name, op, version in depends:
            status, installed, _ = run(["dpkg-query", "--show", "--showformat=${Version}", name])
            e2e.check(status == 0 and installed, "dependency %s is not a package known here" % name)
            if op is not None:
                e2e.check(run(["dpkg", "--compare-versions", installed, op, version])[0] == 0,
                          "installed %s %s does not satisfy %s %s" % (name, installed, op, version))

        # The files: the installed tree under /usr, owned by root.
        listing = run_ok(["dpkg-deb", "--contents", deb])
        files = {}
        for line in listing.splitlines():
            perms, owner, size, _, _, path = line.split(None, 5)
            if perms.startswith("d"):
                e2e.check_equal((perms, owner), ("drwxr-xr-x", "root/root"), "folder " + path)
                continue
            files[path] = (perms, owner)
        want = {"./usr/" + p: ("-rwxr-xr-x" if mode == EXECUTABLE else "-rw-r--r--", "root/root")
                for p, mode in TREE.items()}
        e2e.check_equal(files, want, "files of the package")

        root = os.path.join(tmp, "root")
        run_ok(["dpkg-deb", "--extract", deb, root])
        for path in (COMMAND, PROGRAM):
            binary = os.path.join(root, "usr", path)
            e2e.check(file_kind(binary).rstrip().endswith(", stripped"), "the packaged %s is not stripped" % path)
            print("stripped %s: %d bytes" % (path, os.path.getsize(binary)))
        installed_kib = int(field("Installed-Size"))
        print("installed size: %d KiB; package file: %d bytes" % (installed_kib, os.path.getsize(deb)))
        e2e.check(installed_kib < 2048, "the package installs 2 MiB or more (%d KiB)" % installed_kib)


# The tags lintian may only show as overridden, each with its reason in packaging/: the static
# command always, and the missing contact address while the maintainer has none.
OVERRIDDEN = {"statically-linked-binary"}
OVERRIDDEN_WITHOUT_CONTACT = {"malformed-contact", "syntax-error-in-debian-changelog"}


def package_passes_lintian(ctx):
    """The package of the Release tree built with warnings as errors (the release_build fixture):
    lintian, with every informational and pedantic tag, shows nothing but overrides, and each
    override carries its reason."""
    with temporary_dir() as tmp:
        deb = build_package(os.path.join(tmp, "out"), RELEASE_DIR)
        status, out, err = run(["lintian", "--fail-on", "error,warning,info,pedantic", "-I", "--pedantic", deb],
                               timeout=540)
        shown = [l for l in out.splitlines() if re.match(r"^[A-Z]: ", l)]
        e2e.check(status == 0 and not shown, "lintian shows tags (status %d)\n%s%s" % (status, "\n".join(shown), err))
        # What the overrides hide, with their reasons, for the record (lintian then ends with 2).
        _, out, _ = run(["lintian", "-I", "--pedantic", "--show-overrides", deb], timeout=540)
        print(out, end="")
        overridden = {l.split()[2] for l in out.splitlines() if l.startswith("O: ")}
        maintainer = run_ok(["dpkg-deb", "--field", deb, "Maintainer"]).strip()
        allowed = OVERRIDDEN | (set() if re.search(r"<[^<>@ ]+@[^<>@ ]+>$", maintainer) else OVERRIDDEN_WITHOUT_CONTACT)
        e2e.check(overridden <= allowed, "overridden tags beyond the known ones: %r" % sorted(overridden - allowed))
        # Every override sits under a comment that gives its reason.
        for name in ("lintian-overrides", "lintian-overrides-no-contact"):
            with open(os.path.join(SOURCE_DIR, "packaging", name)) as f:
                previous = ""
                for line in f.read().splitlines():
                    if line and not line.startswith("#"):
                        e2e.check(previous.startswith("#") or previous.startswith(PACKAGE + ":"),
                                  "the override %r in %s has no reason above it" % (line, name))
                    previous = line


def release_build(ctx):
    """The tree CPack packages, built as the README's install recipe builds it (Release), with
    warnings as errors, in a folder of its own that later runs build on: no warning from any
    compiler or linker."""
    os.makedirs(RELEASE_DIR, exist_ok=True)
    maintainer = os.environ["ORMEL_PACKAGING_MAINTAINER"]
    run_ok(["cmake", "-S", SOURCE_DIR, "-B", RELEASE_DIR, "-DCMAKE_BUILD_TYPE=Release", "-DORMEL_WERROR=ON",
            "-DBUILD_TESTING=OFF", "-DORMEL_BENCH=OFF", "-DORMEL_PACKAGE_MAINTAINER=" + maintainer,
            "-DORMEL_DEFAULT_APP_URL=" + os.environ["ORMEL_PACKAGING_DEFAULT_APP_URL"]])
    status, out, err = run(["cmake", "--build", RELEASE_DIR, "-j", str(BUILD_JOBS)], timeout=1500)
    e2e.check(status == 0, "the Release build failed:\n%s%s" % (out[-6000:], err[-6000:]))
    warnings = [l for l in (out + err).splitlines() if "warning" in l.lower()]
    e2e.check(not warnings, "the Release build warns:\n" + "\n".join(warnings[:40]))


if __name__ == "__main__":
    e2e.main({
        "installed_tree": installed_tree,
        "installed_files_validate": installed_files_validate,
        "entry_found_by_gio": entry_found_by_gio,
        "installed_program_starts_and_ends": installed_program_starts_and_ends,
        "installed_menu_names_the_entry": installed_menu_names_the_entry,
        "package_fields_and_files": package_fields_and_files,
        "package_passes_lintian": package_passes_lintian,
        "release_build": release_build,
    })
