#!/usr/bin/python3
# Loopback SMTP server of the tests: prints its port, saves each message it accepts as
# JSON (envelope, login, EHLO name, TLS, and the message as Python's own mail reader sees it),
# refuses recipients whose address begins with "refuse", and ends when its standard input
# closes. It offers AUTH and takes mail without it.
# An optional fourth argument "STEP:HOW" plays a faulty server at one step of every exchange
# (greeting, MAIL, DATA for the reply to the end of data, QUIT): HOW is a delay in seconds,
# "silent" (no answer at all), "drop" (the connection closed) or, at MAIL and DATA, "refuse"
# (a 554 answer); "step STEP" is printed when an exchange reaches it. "DATA:crawl" takes the
# message's data slowly but steadily (a slow relay): 64 KiB at most every tenth of a second.
# Messages have no size limit; an attachment over 1 MiB is saved beside the JSON, which names
# its file instead of holding its content.
# Optional fifth to seventh arguments "starttls" or "tls", a certificate and its key: STARTTLS
# offered, or TLS from the first byte.
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

warnings.filterwarnings("ignore", category=DeprecationWarning)
logging.getLogger("mail.log").setLevel(logging.ERROR)
# A client that refuses the test's certificate is a case under test, not a server error.
logging.getLogger("mail.log").addFilter(
    lambda record: not (record.exc_info and record.exc_info[0].__name__ == "TLSSetupException"))
folder, account, password = sys.argv[1], sys.argv[2], sys.argv[3]
saved = 0
fault_step, _, fault_how = (sys.argv[4] if len(sys.argv) > 4 else "").partition(":")
tls_mode = sys.argv[5] if len(sys.argv) > 7 else ""
tls_context = None
if tls_mode:
    tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls_context.load_cert_chain(sys.argv[6], sys.argv[7])


CRAWL_BYTES = 64 * 1024
CRAWL_PAUSE = 0.1
INLINE_LIMIT = 1 << 20


def text(value):
    return value.decode() if isinstance(value, bytes) else value


async def fault(step, server):
    """The reply that replaces the step's own, or None."""
    if step != fault_step or fault_how == "crawl":
        return None
    print("step " + step, flush=True)
    if fault_how == "refuse":
        return "554 5.7.1 Refused at " + step + " by the test's filter"
    if fault_how == "drop":
        server.transport.close()
    await asyncio.sleep(3600 if fault_how in ("silent", "drop") else float(fault_how))
    return None


class FaultySMTP(SMTP):
    async def _handle_client(self):
        await fault("greeting", self)
        return await super()._handle_client()

    def connection_made(self, transport):
        if fault_step == "DATA" and fault_how == "crawl":
            # A small window, so that the client sees the pace and not the buffers' size.
            sock = transport.get_extra_info("socket")
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, CRAWL_BYTES)
            transport.max_size = CRAWL_BYTES
            self.crawl_queue = []
            self.crawl_next = 0
        super().connection_made(transport)

    def data_received(self, data):
        if not (fault_step == "DATA" and fault_how == "crawl"):
            return super().data_received(data)
        # The reader would take what came at once and let the socket run free: it gets one
        # piece a tenth of a second, and the socket is read no faster than that.
        self.transport.pause_reading()
        self.crawl_queue.append(data)
        if len(self.crawl_queue) == 1:
            loop = asyncio.get_running_loop()
            loop.call_at(max(loop.time(), self.crawl_next), self.crawl)

    def crawl(self):
        if self.transport is None or not self.crawl_queue:
            return
        super().data_received(self.crawl_queue.pop(0))
        loop = asyncio.get_running_loop()
        self.crawl_next = loop.time() + CRAWL_PAUSE
        loop.call_at(self.crawl_next, self.crawl if self.crawl_queue else self.resume)

    def resume(self):
        if self.transport is not None and not self.crawl_queue:
            self.transport.resume_reading()


def attachment_record(part, path):
    content = part.get_payload(decode=True)
    record = {"filename": part.get_filename(), "size": len(content)}
    if len(content) <= INLINE_LIMIT:
        record["content"] = base64.b64encode(content).decode()
    else:
        with open(path, "wb") as out:
            out.write(content)
        record["file"] = path
    return record


class Handler:
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        refusal = await fault("MAIL", server)
        if refusal:
            return refusal
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        await fault("QUIT", server)
        return "221 Bye"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 Recipient refused: " + address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global saved
        refusal = await fault("DATA", server)
        if refusal:
            return refusal
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": getattr(session, "al3_login", ""),
            "helo": session.host_name or "",
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "headers": [name for name in message.keys()],
            "from": str(message["From"] or ""),
            "from_name": message["From"].addresses[0].display_name if message["From"] else "",
            "to": [a.addr_spec for a in message["To"].addresses] if message["To"] else [],
            "cc": [a.addr_spec for a in message["Cc"].addresses] if message["Cc"] else [],
            "subject": str(message["Subject"] or ""),
            "body": body.get_content().replace("\r\n", "\n") if body is not None else "",
            "attachments": [
                attachment_record(part, os.path.join(folder, "%04d.attachment%d" % (saved + 1, index)))
                for index, part in enumerate(message.iter_attachments())
            ],
        }
        saved += 1
        path = os.path.join(folder, "%04d.json" % saved)
        # An address the client sent in raw UTF-8 reaches its headers as escapes: written back as it came.
        with open(path + ".tmp", "w", encoding="utf-8", errors="surrogateescape") as out:
            json.dump(record, out, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and text(auth_data.login) == account
          and text(auth_data.password) == password)
    if ok:
        session.al3_login = account
    return AuthResult(success=ok, handled=False)


async def main():
    loop = asyncio.get_running_loop()
    stopped = loop.create_future()
    loop.add_reader(sys.stdin.fileno(),
                    lambda: os.read(sys.stdin.fileno(), 4096) or stopped.done() or stopped.set_result(None))
    server = await loop.create_server(
        lambda: FaultySMTP(Handler(), data_size_limit=None, authenticator=authenticate,
                           auth_require_tls=False,
                           auth_required=False,
                           tls_context=tls_context if tls_mode == "starttls" else None),
        "127.0.0.1", 0, ssl=tls_context if tls_mode == "tls" else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await stopped
    server.close()


asyncio.run(main())
