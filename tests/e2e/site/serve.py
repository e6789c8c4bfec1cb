#!/usr/bin/env python3
"""The loopback stand-in for the hosted application.

Serves the demo site (public/) on 127.0.0.1, plus what end-to-end scenarios need:
  - pages a scenario adds at run time (Site.add_page),
  - POST /__report: a page reports a JSON object, stamped with its arrival time; scenarios wait
    for reports (Site.wait_report),
  - /form: echoes a submitted form,
  - a log of every request (method, path, headers) for scenarios that check what was asked for.

Run as a program it serves until interrupted:  serve.py [--port N] [--port-file FILE]
"""

import argparse
import html
import json
import os
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PUBLIC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "public")

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
}


def sent_order(value):
    """A report's place in the order its page sent it: (when, in ms since the epoch; its number
    in its document, for two sent in the same instant); None when the report does not say."""
    if (isinstance(value, list) and len(value) == 2
            and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)):
        return (value[0], value[1])
    return None


class Site:
    """A running server. Thread-safe: the server answers on its own threads."""

    def __init__(self, port=0, root=PUBLIC, quiet=True):
        self.root = root
        self.quiet = quiet
        self._lock = threading.Condition()
        self._reports = []
        self._sent = []  # each report's place in the sending order (sent_order), None if unknown
        self._requests = []
        self._pages = {}
        self._connections = set()
        self._placeholder = None
        site = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            # Open connections are known, so that take_down can end the kept-alive ones too.
            def setup(self):
                super().setup()
                with site._lock:
                    site._connections.add(self.connection)

            def finish(self):
                with site._lock:
                    site._connections.discard(self.connection)
                super().finish()

            def log_message(self, fmt, *args):
                if not site.quiet:
                    sys.stderr.write("serve: " + (fmt % args) + "\n")

            def do_GET(self):
                site._handle(self, "GET")

            def do_POST(self):
                site._handle(self, "POST")

            def do_HEAD(self):
                site._handle(self, "HEAD")

        self._handler = Handler
        self.server = self._listen(port)
        self.port = self.server.server_address[1]
        self._thread = None

    def _listen(self, port):
        server = ThreadingHTTPServer(("127.0.0.1", port), self._handler)
        server.daemon_threads = True
        return server

    # -- life ----------------------------------------------------------------------------------

    def start(self):
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._placeholder is not None:
            self._placeholder.close()
            self._placeholder = None
            return
        self.server.shutdown()
        self.server.server_close()

    def take_down(self):
        """The server goes down as a real one does: its open connections end and new ones are
        refused. The port stays this site's, bound but not listening (so that nothing else on the
        machine takes it meanwhile), until bring_back serves on it again, with the same pages and
        reports."""
        self.server.shutdown()
        self.server.server_close()
        placeholder = socket.socket()
        placeholder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        placeholder.bind(("127.0.0.1", self.port))
        self._placeholder = placeholder
        with self._lock:
            connections = list(self._connections)
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def bring_back(self):
        """Serves again on the same port after take_down."""
        self._placeholder.close()
        self._placeholder = None
        self.server = self._listen(self.port)
        return self.start()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    # -- what scenarios use --------------------------------------------------------------------

    def add_page(self, path, body, content_type="text/html; charset=utf-8", status=200, headers=None):
        """Serves `body` (str or bytes) at `path` (query ignored)."""
        if isinstance(body, str):
            body = body.encode("utf-8")
        with self._lock:
            self._pages[path] = (status, content_type, body, dict(headers or {}))

    def reports(self):
        with self._lock:
            return list(self._reports)

    def wait_report(self, match=None, timeout=60.0, after=None):
        """The first report for which match(report) is true (any report when match is None),
        among those that arrived after the time `after` (time.monotonic()) when given; raises
        TimeoutError with what did arrive."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for r in self._reports:
                    if after is not None and r["received_at"] <= after:
                        continue
                    if match is None or match(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no matching report within %.0f s; reports: %r" % (timeout, self._reports))
                self._lock.wait(left)

    def wait_event(self, name, timeout=60.0, after=None):
        """The first report whose "event" member is `name` (that arrived after `after`)."""
        return self.wait_report(lambda r: r.get("event") == name, timeout, after)

    def requests(self):
        with self._lock:
            return list(self._requests)

    def wait_request(self, match, timeout=60.0):
        """The first logged request (dict with method, path, headers) for which match is true."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for r in self._requests:
                    if match(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no matching request within %.0f s; requests: %r"
                                       % (timeout, [r["path"] for r in self._requests]))
                self._lock.wait(left)

    # -- serving ---------------------------------------------------------------------------------

    def _handle(self, h, method):
        length = int(h.headers.get("Content-Length") or 0)
        body = h.rfile.read(length) if length > 0 else b""
        parsed = urllib.parse.urlsplit(h.path)
        with self._lock:
            self._requests.append({"method": method, "path": h.path, "headers": dict(h.headers.items())})
            self._lock.notify_all()

        if parsed.path == "/__report":
            self._report(h, parsed, body)
            return
        if parsed.path == "/form":
            self._form(h, parsed, body, method)
            return
        with self._lock:
            page = self._pages.get(parsed.path)
        if page is not None:
            status, content_type, data, headers = page
            self._send(h, status, content_type, data, headers, method)
            return
        self._static(h, parsed.path, method)

    def _report(self, h, parsed, body):
        try:
            report = json.loads(body.decode("utf-8")) if body else {}
        except ValueError:
            report = {"raw": body.decode("utf-8", "replace")}
        if not isinstance(report, dict):
            report = {"value": report}
        for k, v in urllib.parse.parse_qsl(parsed.query):
            report.setdefault(k, v)
        # When it arrived, on the clock that time.monotonic() reads (CLOCK_MONOTONIC).
        report["received_at"] = time.monotonic()
        sent = sent_order(report.pop("__sent", None))
        with self._lock:
            # Before the reports sent after it that overtook it on the way; one without its
            # place in the sending order stays where it arrived, and holds its place.
            at = len(self._reports)
            while sent is not None and at > 0 and self._sent[at - 1] is not None and self._sent[at - 1] > sent:
                at -= 1
            self._reports.insert(at, report)
            self._sent.insert(at, sent)
            self._lock.notify_all()
        self._send(h, 204, "text/plain", b"", {"Access-Control-Allow-Origin": "*"}, "POST")

    def _form(self, h, parsed, body, method):
        fields = urllib.parse.parse_qsl(parsed.query if method == "GET" else body.decode("utf-8", "replace"))
        rows = "".join("<li><b>%s</b> = %s</li>" % (html.escape(k), html.escape(v)) for k, v in fields)
        page = ("<!doctype html><meta charset=utf-8><title>Formulaire reçu</title>"
                "<link rel=stylesheet href=/style.css><main><h1>Formulaire reçu (%s)</h1><ul>%s</ul>"
                "<p><a href=/>Retour</a></p></main>" % (method, rows))
        self._send(h, 200, TYPES[".html"], page.encode("utf-8"), {}, method)

    def _static(self, h, path, method):
        rel = urllib.parse.unquote(path).lstrip("/") or "index.html"
        full = os.path.realpath(os.path.join(self.root, rel))
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        root = os.path.realpath(self.root)
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            self._send(h, 404, TYPES[".txt"], b"not found\n", {}, method)
            return
        with open(full, "rb") as f:
            data = f.read()
        self._send(h, 200, TYPES.get(os.path.splitext(full)[1], "application/octet-stream"), data, {}, method)

    @staticmethod
    def _send(h, status, content_type, data, headers, method):
        h.send_response(status)
        h.send_header("Content-Type", content_type)
        h.send_header("Content-Length", str(len(data)))
        h.send_header("Cache-Control", "no-store")
        for k, v in headers.items():
            h.send_header(k, v)
        h.end_headers()
        if method != "HEAD" and status not in (204, 304):
            h.wfile.write(data)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: a free one)")
    p.add_argument("--port-file", help="write the port to this file once listening")
    p.add_argument("--verbose", action="store_true", help="log every request to standard error")
    args = p.parse_args()
    site = Site(port=args.port, quiet=not args.verbose)
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % site.port)
        os.replace(tmp, args.port_file)
    print("serving the demo site on %s" % site.url(), file=sys.stderr)
    try:
        site.server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        site.server.server_close()


if __name__ == "__main__":
    main()
