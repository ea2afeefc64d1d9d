"""A OneBot v11 server on loopback, with its HTTP API and its forward WebSocket."""

from aiohttp import web


def message_event(text: str, **fields) -> dict:
    return {
        "post_type": "message",
        "message_type": "private",
        "message_id": 7,
        "user_id": 42,
        "message": text,
        "raw_message": text,
        "sender": {"user_id": 42, "nickname": "小明"},
        **fields,
    }


class OneBotPeer:
    """Runs on the caller's event loop, inside `async with`."""

    def __init__(self) -> None:
        self.login: dict | str = {"status": "ok", "data": {"user_id": 10001}}  # a text is not JSON
        self.send_result: dict | str = {"status": "ok"}
        self.sent: list[tuple[str, dict]] = []
        self.sockets: list[web.WebSocketResponse] = []  # those that are open
        self.connections = 0

    async def __aenter__(self) -> "OneBotPeer":
        app = web.Application()
        app.router.add_get("/get_login_info", self._login)
        app.router.add_post("/{action}", self._send)
        app.router.add_get("/events", self._events)
        self._runner = web.AppRunner(app, shutdown_timeout=0.1)
        await self._runner.setup()
        await web.TCPSite(self._runner, "127.0.0.1", 0).start()
        port = self._runner.addresses[0][1]
        self.url, self.ws_url = f"http://127.0.0.1:{port}", f"ws://127.0.0.1:{port}/events"
        return self

    async def __aexit__(self, *error) -> None:
        await self._runner.cleanup()

    async def push(self, *frames: dict | str | bytes) -> None:
        for socket in self.sockets:
            send = {dict: socket.send_json, str: socket.send_str, bytes: socket.send_bytes}
            for frame in frames:
                await send[type(frame)](frame)

    def drop(self) -> None:
        """Cuts the latest connection in the middle of a frame."""
        self._transport.write(b"\x81\x7d{")
        self._transport.close()

    async def _login(self, request: web.Request) -> web.Response:
        return _response(self.login)

    async def _send(self, request: web.Request) -> web.Response:
        self.sent.append((request.match_info["action"], await request.json()))
        return _response(self.send_result)

    async def _events(self, request: web.Request) -> web.WebSocketResponse:
        socket = web.WebSocketResponse()
        await socket.prepare(request)
        self._transport = request.transport
        self.connections += 1
        self.sockets.append(socket)
        try:
            async for _ in socket:
                pass
        finally:
            self.sockets.remove(socket)
        return socket


def _response(body: dict | str) -> web.Response:
    return web.Response(text=body) if isinstance(body, str) else web.json_response(body)
