"""Library search order: the program names some libraries first so that the dynamic linker finds
most symbols sooner. That must change nothing but the time: the same libraries are loaded, and
every symbol the program or a library looks up is bound to the same definition as with the
plain link order. Both programs load a page, so the engine's and the GL libraries that come
later are covered too. The linker's own record of each binding (LD_DEBUG) is the evidence."""

import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import ormel_e2e as e2e  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>order</title>%s</head>
<body><canvas id="c" width="8" height="8"></canvas><script>
  addEventListener('load', () => {
    document.getElementById('c').getContext('webgl');
    requestAnimationFrame(() => requestAnimationFrame(() => report({event: 'painted'})));
  });
</script></body></html>""" % e2e.REPORT_JS

RUNTIMES = {"libc.so.6", "libstdc++.so.6", "libgcc_s.so.1"}
BINDING = re.compile(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `([^']+)'")
SCOPE = re.compile(r"object=(\S+) \[0\]\n\s*\d+:\s+scope 0: ([^\n]+)")
# The spelling checker's providers, which the engine loads once the first page has been drawn.
SPELLING_PROVIDERS = sorted({os.path.basename(p) for p in glob.glob("/usr/lib/*/enchant-2/*.so")})


class Record:
    """What the dynamic linker did in the program's own process."""

    def __init__(self, text, binary):
        def name(path):
            return "<program>" if os.path.basename(path) == os.path.basename(binary) else path
        scope = SCOPE.search(text)
        e2e.check(scope is not None, "the linker's record names the program's search list")
        self.search_list = [name(p) for p in scope.group(2).split()]
        self.bindings = {}
        for source, target, symbol in BINDING.findall(text):
            self.bindings.setdefault((name(source), symbol), set()).add(name(target))
        self.objects = {k[0] for k in self.bindings} | {t for ts in self.bindings.values() for t in ts}


def record_of(s, binary, tag):
    site = s.serve()
    site.add_page("/", PAGE)
    prefix = os.path.join(s.dir, "ld-" + tag)
    app = s.launch(app_url=site.url("/"), binary=binary,
                   env={"LD_DEBUG": "scopes,bindings", "LD_DEBUG_OUTPUT": prefix, "LD_BIND_NOW": "1"})
    site.wait_event("painted")
    # Both runs end past the spelling checker's start, or one would load its providers and the
    # other not. The providers are loaded in one go on the main thread, which only handles the
    # stop after it.
    def providers_loaded():
        mapped = {os.path.basename(path) for path in e2e.mapped_files(app.pid) if "/enchant-2/" in path}
        return mapped.issuperset(SPELLING_PROVIDERS)
    e2e.wait_until(providers_loaded, what="the spelling checker's providers to be loaded (%s)" % tag)
    app.stop()
    files = glob.glob("%s.%d" % (prefix, app.pid))
    e2e.check(len(files) == 1, "the linker wrote its record for the program (%s)" % tag)
    with open(files[0], errors="replace") as f:
        return Record(f.read(), binary)


def no_symbol_changes_definition(ctx):
    plain_binary = os.environ["ORMEL_E2E_PLAIN_ORDER"]
    first = [n for n in os.environ.get("ORMEL_E2E_SEARCHED_FIRST", "").split(":") if n]
    # An empty list would make every check below hold without proving anything.
    e2e.check(len(first) > 0, "the build names libraries the program searches first")
    with ctx.session() as s:
        plain = record_of(s, plain_binary, "plain")
        ordered = record_of(s, ctx.binary, "ordered")

    names = [os.path.basename(p) for p in ordered.search_list[1:1 + len(first)]]
    e2e.check_equal(names, first, "the head of the program's search list")

    e2e.check_equal(sorted(ordered.objects - plain.objects), [], "libraries only the ordered program loads")
    e2e.check_equal(sorted(plain.objects - ordered.objects), [], "libraries only the plain program loads")

    # A lookup seen in one run only (a module loaded at another moment) says nothing either way.
    common = plain.bindings.keys() & ordered.bindings.keys()
    e2e.check(len(common) > 50000, "the records cover the program's start (%d lookups)" % len(common))
    # The one change the order is for: where a library the program needs directly comes before
    # the C and C++ runtimes in the plain order (the engine's script library carries copies of
    # some std::string members), the runtime's own definition wins once the runtimes come first.
    def runtime_wins(key):
        return (all(os.path.basename(t) in RUNTIMES for t in ordered.bindings[key])
                and not any(os.path.basename(t) in RUNTIMES for t in plain.bindings[key]))
    moved = sorted(k for k in common if plain.bindings[k] != ordered.bindings[k] and not runtime_wins(k))
    e2e.check_equal(["%s: %s %s -> %s" % (k[0], k[1], sorted(plain.bindings[k]), sorted(ordered.bindings[k]))
                     for k in moved[:10]], [], "symbols bound to another definition")


if __name__ == "__main__":
    e2e.main({"no_symbol_changes_definition": no_symbol_changes_definition})
