#!/usr/bin/python3
"""A local SMTP server for the e-mail tests (Debian's python3-aiosmtpd).

    smtp_test_server.py FOLDER [--user NAME --password SECRET] [--tls CERT KEY]
                        [--quiet-after-data]

Listens on 127.0.0.1 on a free port and prints that port on the first line
of its output once it accepts connections. Every mail it receives becomes
FOLDER/NNN.json: the envelope sender and recipients, the account the client
logged in with (null when it did not log in) and the message as received.
With --user and --password it offers AUTH PLAIN and LOGIN without TLS and
accepts that account only. With --tls it offers STARTTLS with that
certificate and records whether each mail came over TLS. Every login tried
is recorded as FOLDER/auth-NNN.json (the account and whether TLS was on),
whether it succeeds or not. With --quiet-after-data it answers the greeting
and the envelope but never acknowledges a message, nor anything after it.
It runs until its input is closed or it is killed.
"""

import argparse
import asyncio
import json
import os
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def write_record(path, record):
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(record, f)
    os.replace(temporary, path)


class Recorder:
    def __init__(self, folder, quiet_after_data=False):
        self.folder = folder
        self.count = 0
        self.quiet_after_data = quiet_after_data

    async def handle_DATA(self, server, session, envelope):
        if self.quiet_after_data:
            await asyncio.Event().wait()
        self.count += 1
        login = session.auth_data.login.decode("utf-8") if session.authenticated and session.auth_data else None
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "tls": session.ssl is not None,
            "content": envelope.original_content.decode("latin-1"),
        }
        write_record(os.path.join(self.folder, "%03d.json" % self.count), record)
        return "250 Message accepted for delivery"


class Account:
    def __init__(self, folder, user, password):
        self.folder = folder
        self.attempts = 0
        self.user = user.encode("utf-8")
        self.password = password.encode("utf-8")

    def __call__(self, server, session, envelope, mechanism, auth_data):
        self.attempts += 1
        login = auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else None
        write_record(os.path.join(self.folder, "auth-%03d.json" % self.attempts),
                     {"login": login, "tls": session.ssl is not None})
        if isinstance(auth_data, LoginPassword) and auth_data.login == self.user and auth_data.password == self.password:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--quiet-after-data", action="store_true")
    args = parser.parse_args()

    options = {}
    if args.user is not None:
        options = dict(authenticator=Account(args.folder, args.user, args.password or ""), auth_require_tls=False)
    if args.tls:
        import ssl
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
        options["tls_context"] = context
    # Port 0 would be fine for the socket, but the controller's readiness
    # check connects to the port it was given: take a free one first.
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    controller = Controller(Recorder(args.folder, args.quiet_after_data), hostname="127.0.0.1", port=port, **options)
    controller.start()
    print(port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
