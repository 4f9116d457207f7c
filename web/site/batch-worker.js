// The batch panel's worker: mapconv-batch's own run (mapconv-batch.wasm) over the chosen
// file, its output and messages caught by two devices of the worker's file system.
"use strict";
importScripts("mapconv-batch.js");

onmessage = async ({ data }) => {
  const { file, form, format, inPlaceAbove } = data;
  const module = await createBatch();
  const FS = module.FS;

  const output = [];
  FS.registerDevice(FS.makedev(64, 0), {
    open() {}, close() {}, read() { return 0; },
    write(stream, buffer, offset, length) {
      output.push(buffer.slice(offset, offset + length));
      return length;
    },
  });

  // Standard error: progress redrawn after a carriage return, messages one a line.
  // "NAME:LINE: reason" is a rejected line; the last line sums the run up.
  let text = "";
  let rejected = [];
  const messages = [];
  let lastPost = 0;
  const decoder = new TextDecoder();
  const flushRejected = (force) => {
    const now = performance.now();
    if (rejected.length && (force || now - lastPost > 100)) {
      postMessage({ type: "rejected", lines: rejected });
      rejected = [];
      lastPost = now;
    }
  };
  const name = file.name;
  const prefix = name + ":";
  const takeLine = (line) => {
    if (line.startsWith(prefix)) {
      const rest = line.slice(prefix.length);
      const colon = rest.indexOf(": ");
      if (colon > 0 && /^\d+$/.test(rest.slice(0, colon))) {
        rejected.push({ line: Number(rest.slice(0, colon)), reason: rest.slice(colon + 2) });
        flushRejected(false);
        return;
      }
    }
    messages.push(line);
  };
  FS.registerDevice(FS.makedev(64, 1), {
    open() {}, close() {}, read() { return 0; },
    write(stream, buffer, offset, length) {
      text += decoder.decode(buffer.subarray(offset, offset + length), { stream: true });
      let at;
      while ((at = text.search(/[\r\n]/)) >= 0) {
        const piece = text.slice(0, at);
        if (text[at] === "\n") {
          takeLine(piece);
        } else if (piece.trim()) {
          const percent = /^\s*(\d+)%/.exec(piece);
          postMessage({ type: "progress", percent: percent ? Number(percent[1]) : 0, text: piece.trim() });
        }
        text = text.slice(at + 1);
      }
      return length;
    },
  });
  FS.mkdev("/dev/batch-output", 0o666, FS.makedev(64, 0));
  FS.mkdev("/dev/batch-errors", 0o666, FS.makedev(64, 1));

  // The file under its own name, so the messages name it as mapconv-batch would. Copied
  // into the worker's memory when it is small enough (faster: each slice read in place
  // costs a round trip), else read in place (WORKERFS), slice by slice.
  FS.mkdir("/input");
  if (file.size > inPlaceAbove) {
    FS.mount(FS.filesystems.WORKERFS, { files: [file] }, "/input");
  } else {
    FS.writeFile("/input/" + name, new Uint8Array(await file.arrayBuffer()));
  }
  FS.chdir("/input");
  const out = FS.open("/dev/batch-output", "w");
  const err = FS.open("/dev/batch-errors", "w");
  const started = performance.now();
  const status = module.ccall("mapconv_web_batch", "number",
    ["string", "number", "number", "number", "number", "number"],
    [name, form, format, 0, out.fd, err.fd]);
  const seconds = (performance.now() - started) / 1000;
  FS.close(out);
  FS.close(err);
  if (text) takeLine(text);
  flushRejected(true);
  postMessage({ type: "done", status, seconds, messages,
                output: new Blob(output, { type: "application/octet-stream" }) });
};
