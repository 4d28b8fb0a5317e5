#!/usr/bin/python3
# A real SMTP server for the mail tests (aiosmtpd), on loopback. It prints "PORT n" once it listens,
# appends one line per mail it takes to --log ("from to tls=0|1 auth=0|1"), answers a recipient or the
# message's end as told (--rcpt-reply, --data-reply), and stops when its standard input closes.
import argparse
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", required=True)
    p.add_argument("--data-reply", help='the answer to the message\'s end, e.g. "451 4.7.1 try later"')
    p.add_argument("--rcpt-reply", help='the answer to every recipient, e.g. "550 5.2.2 mailbox full"')
    p.add_argument("--cert", help="offer STARTTLS with this certificate (PEM) ...")
    p.add_argument("--key", help="... and this key")
    p.add_argument("--login", help="user:password; AUTH then required")
    a = p.parse_args()

    port = a.port
    if port == 0:
        with socket.socket() as s:
            s.bind((a.host, 0))
            port = s.getsockname()[1]

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if a.rcpt_reply:
                return a.rcpt_reply
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if a.data_reply:
                return a.data_reply
            with open(a.log, "a") as f:
                f.write("%s %s tls=%d auth=%d\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos),
                                                    session.ssl is not None, bool(session.authenticated)))
            return "250 2.0.0 queued"

    kwargs = {}
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kwargs["tls_context"] = ctx
    if a.login:
        user, password = a.login.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login.decode() == user \
                and data.password.decode() == password
            return AuthResult(success=ok)

        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=True)
    controller = Controller(Handler(), hostname=a.host, port=port, **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
