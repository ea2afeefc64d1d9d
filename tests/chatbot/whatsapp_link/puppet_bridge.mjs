// A bridge that the tests steer through the send command. What is sent to "print" comes back as
// output, and to "exit" as the last output. Anything else comes back as a message from that chat.
import { spawn } from "node:child_process";
import { appendFileSync } from "node:fs";
import { createInterface } from "node:readline";

const emit = (event) => console.log(JSON.stringify(event));

appendFileSync("started", `${process.pid} ${process.env.SESSION_DIR}\n`);
if (process.env.STUBBORN) {
  process.on("SIGTERM", () => emit({ type: "connected" }));
  setInterval(() => {}, 1 << 30); // lives on when its input ends
  // A descendant that holds on to the output until nobody reads it.
  spawn("sh", ["-c", "while echo; do sleep 0.1; done"], { stdio: ["ignore", "inherit", "ignore"] });
}

// More than a pipe and its reader's buffer hold: the code comes only if standard error is drained.
process.stderr.write(Buffer.alloc(40 << 20), () => emit({ type: "qr", qr: `code-${process.pid}` }));

createInterface({ input: process.stdin }).on("line", (line) => {
  const { to, text } = JSON.parse(line);
  if (to === "print") console.log(text);
  else if (to === "exit") process.stdout.write(text, () => process.exit());
  else emit({ type: "message", from: to, text, command: line });
});
