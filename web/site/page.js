// The page: runs mapconv (mapconv.wasm, one instance a run) on the page's backend and
// draws its video memory as text; runs the batch filter in a worker (batch-worker.js).
"use strict";

const screenElement = document.getElementById("screen");
const statusElement = document.getElementById("status");
const stderrElement = document.getElementById("stderr");
const monochromeBox = document.getElementById("monochrome");

// Read from the program before the first run: its keys, glyphs and monochrome looks.
let keyTable = null;
let glyphs = null;
let monochromeFlags = null;
let glyphCodes = null;  // Unicode glyph -> code-page-437 code, for typed characters
let compiledProgram = null;

// What the tests and the screenshots watch: the run's state, keys sent and taken, bells.
const observed = { state: "loading", keysSent: 0, keysTaken: 0, bells: 0, status: null, run: 0 };
window.mapconvPage = observed;

function setState(state) {
  observed.state = state;
  document.body.dataset.state = state;
}

// ---- the screen ----

const rowElements = [];
let cursorElement = null;
let shownRows = [];  // the video memory bytes of each row as last drawn

function buildScreen(rows) {
  screenElement.textContent = "";
  rowElements.length = 0;
  shownRows = [];
  for (let r = 0; r < rows; ++r) {
    const row = document.createElement("div");
    row.className = "row";
    screenElement.appendChild(row);
    rowElements.push(row);
    shownRows.push(null);
  }
  cursorElement = document.createElement("div");
  cursorElement.className = "cursor";
  cursorElement.setAttribute("aria-hidden", "true");
  screenElement.appendChild(cursorElement);
  fitScreen();
}

// Classes of an attribute byte: colour (foreground 0-15, background 0-7, the high bit
// blinks as after a PC mode set) or as a monochrome adapter shows it.
function attributeClass(attribute, monochrome) {
  if (!monochrome) {
    const blink = attribute & 0x80 ? " blink" : "";
    return "f" + (attribute & 0x0f) + " b" + ((attribute >> 4) & 7) + blink;
  }
  const flags = monochromeFlags[attribute];
  if (flags & 8) return "mx";
  let c = flags & 1 ? "mi" : "mn";
  if (flags & 2) c += " mu";
  if (flags & 4) c += " mr";
  if (attribute & 0x80) c += " blink";
  return c;
}

function drawRow(r, bytes, columns, monochrome) {
  const row = rowElements[r];
  row.textContent = "";
  let start = 0;
  while (start < columns) {
    const attribute = bytes[start * 2 + 1];
    let end = start + 1;
    while (end < columns && bytes[end * 2 + 1] === attribute) ++end;
    let text = "";
    const invisible = monochrome && (monochromeFlags[attribute] & 8);
    for (let c = start; c < end; ++c) text += invisible ? " " : glyphs[bytes[c * 2]];
    const span = document.createElement("span");
    span.className = attributeClass(attribute, monochrome);
    span.dataset.attribute = String(attribute);
    span.textContent = text;
    row.appendChild(span);
    start = end;
  }
}

function draw(memory, columns, rows, mode, cursorRow, cursorColumn, cursorVisible, cursorShape) {
  const monochrome = mode === 7;
  if (rowElements.length !== rows) buildScreen(rows);
  screenElement.classList.toggle("monochrome", monochrome);
  for (let r = 0; r < rows; ++r) {
    const bytes = memory.subarray(r * columns * 2, (r + 1) * columns * 2);
    const shown = shownRows[r];
    let same = shown !== null && shown.monochrome === monochrome;
    for (let i = 0; same && i < bytes.length; ++i) same = bytes[i] === shown.bytes[i];
    if (same) continue;
    drawRow(r, bytes, columns, monochrome);
    shownRows[r] = { bytes: bytes.slice(), monochrome };
  }
  // The scan lines of the cursor's shape, of a cell's 8: the machine keeps one shape for
  // every mode, so the monochrome cursor is the same underline.
  const lines = 8;
  const first = Math.min((cursorShape >> 8) & 0x1f, lines - 1);
  const last = Math.max(first, Math.min(cursorShape & 0x1f, lines - 1));
  cursorElement.hidden = !cursorVisible;
  cursorElement.style.left = cursorColumn + "ch";
  cursorElement.style.top = (cursorRow + first / lines) * 1.17 + "em";
  cursorElement.style.height = ((last - first + 1) / lines) * 1.17 + "em";
  observed.cursor = cursorVisible ? [cursorRow, cursorColumn] : null;
}

// The largest font size at which 80x25 cells fit the space beside the panel and the
// window's height: the aspect is the grid's, and every size is drawn by the font.
function fitScreen() {
  const frame = document.getElementById("frame");
  const probe = document.createElement("span");
  probe.textContent = "0".repeat(80);
  probe.style.visibility = "hidden";
  probe.style.position = "absolute";
  screenElement.appendChild(probe);
  const base = parseFloat(getComputedStyle(screenElement).fontSize);
  const widthPerPx = probe.getBoundingClientRect().width / base;
  probe.remove();
  const rows = rowElements.length || 25;
  const available = frame.clientWidth - 4;
  const height = window.innerHeight - 140;
  const size = Math.max(6, Math.min(available / widthPerPx, height / (rows * 1.17)));
  screenElement.style.fontSize = Math.floor(size * 4) / 4 + "px";
}
window.addEventListener("resize", fitScreen);

// What a screen reader says as the screen changes: the row the program waits at, when
// it is new, and the bell.
const spokenElement = document.getElementById("spoken");
let lastSpoken = "";
function speak(text, always = false) {
  if (!text || (!always && text === lastSpoken)) return;
  lastSpoken = text;
  spokenElement.textContent = text;
}

// ---- keys ----

let currentRun = null;

function keystrokeOf(event) {
  const modifier = event.shiftKey ? 1 : event.ctrlKey ? 2 : event.altKey ? 3 : 0;
  const key = event.key;
  if (/^F([1-9]|1[0-2])$/.test(key)) return keyTable[key][modifier];
  if (key in keyTable && key !== "characters" && key !== "unknown") return keyTable[key];
  if (key.length !== 1 && [...key].length !== 1) return null;  // Shift, Control, Dead...
  if (event.altKey || event.metaKey) return null;
  let code = key.codePointAt(0);
  if (event.ctrlKey) {
    const lower = key.toLowerCase();
    if (lower >= "a" && lower <= "z") return keyTable.characters[lower.charCodeAt(0) - 96];
    const controls = { "@": 0, "2": 0, "[": 27, "\\": 28, "]": 29, "^": 30, "6": 30, "_": 31, "-": 31 };
    return key in controls ? keyTable.characters[controls[key]] : null;
  }
  if (code < 128) return keyTable.characters[code] || null;
  // A character no US key types comes as the PC's Alt-keypad entry: no scan code.
  code = glyphCodes.get(key);
  return code === undefined ? null : code;
}

screenElement.addEventListener("keydown", (event) => {
  if (!keyTable) return;
  // Ctrl-C with text selected copies, as in any page; Ctrl-V pastes a reply file.
  if (event.ctrlKey && (event.key === "c" || event.key === "C") && String(window.getSelection())) return;
  if (event.ctrlKey && (event.key === "v" || event.key === "V")) return;
  // Tab moves the focus on, as everywhere in a page: the screen is no keyboard trap.
  if (event.key === "Tab") return;
  const keystroke = keystrokeOf(event);
  // The browser's own F1 (help), F5 (reload), Backspace and the like stay out while
  // the screen has the focus; any other key that is no PC key keeps its page meaning.
  if (keystroke === null || keystroke === undefined) return;
  event.preventDefault();
  if (currentRun) currentRun.press(keystroke);
});

// ---- one run of the program ----

// The program's switches from the page's address, as the environment gives them in a
// terminal: index.html?TRQPRG&TRQSNO. "monochrome" there ticks the box.
const query = new URLSearchParams(location.search);
const switches = [...query].filter(([name]) => /^TRQ[A-Z]{3}$/.test(name)).map(([name, value]) => name + "=" + value);
if (query.has("monochrome")) monochromeBox.checked = true;

class Run {
  constructor(input, monochrome) {
    this.id = ++observed.run;
    this.input = input;  // Uint8Array of the reply file, or null: the keys type the replies
    this.inputPosition = 0;
    this.monochrome = monochrome;
    this.environment = switches;
    this.keys = [];
    this.waiter = null;
    this.ended = false;
    this.errorBytes = [];
  }
  press(keystroke) {
    if (this.ended) return;
    ++observed.keysSent;
    if (this.waiter) {
      const resolve = this.waiter;
      this.waiter = null;
      ++observed.keysTaken;
      setState("running");
      resolve(keystroke);
    } else {
      this.keys.push(keystroke);
    }
  }
  // ---- what the backend calls (src/platform/web.cpp) ----
  draw(...args) { if (this === currentRun) draw(...args); }
  nextKey() {
    if (this.keys.length > 0) {
      ++observed.keysTaken;
      return Promise.resolve(this.keys.shift());
    }
    if (this === currentRun) {
      setState("waiting");
      speak(observed.cursor ? rowElements[observed.cursor[0]].textContent.trim() : "");
    }
    return new Promise((resolve) => { this.waiter = resolve; });
  }
  error(bytes) {
    if (this !== currentRun) return;
    this.errorBytes.push(...bytes);
    stderrElement.hidden = false;
    stderrElement.textContent = new TextDecoder().decode(new Uint8Array(this.errorBytes));
  }
  bell() {
    if (this !== currentRun) return;
    ++observed.bells;
    screenElement.dataset.bells = String(observed.bells);
    speak("bell", true);
    screenElement.classList.add("bell");
    setTimeout(() => screenElement.classList.remove("bell"), 120);
  }
  exited(status, signal) {
    this.ended = true;
    if (this !== currentRun) return;
    observed.status = status;
    statusElement.textContent = signal
      ? "mapconv was ended by Ctrl-C (status " + status + ")"
      : "mapconv ended with status " + status;
    setState("ended");
  }
  printScreen(text) {
    if (this !== currentRun) return;
    observed.printed = (observed.printed || []).concat([text]);
  }
}

async function compileProgram() {
  const response = await fetch("mapconv.wasm");
  return WebAssembly.compile(await response.arrayBuffer());
}

async function start(input = null, inputName = "") {
  if (currentRun) currentRun.ended = true;
  const run = new Run(input, monochromeBox.checked);
  currentRun = run;
  observed.bells = 0;
  observed.status = null;
  screenElement.dataset.bells = "0";
  stderrElement.hidden = true;
  stderrElement.textContent = "";
  statusElement.textContent = input ? "standard input: " + (inputName || "reply file") : "";
  setState("starting");
  if (!compiledProgram) compiledProgram = compileProgram();
  const module = await createMapconv({
    page: run,
    instantiateWasm(imports, done) {
      compiledProgram.then((m) => WebAssembly.instantiate(m, imports)).then((i) => done(i));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  if (!keyTable) {
    keyTable = JSON.parse(module.UTF8ToString(module._mapconv_web_key_table()));
    monochromeFlags = JSON.parse(module.UTF8ToString(module._mapconv_web_monochrome_table()));
    glyphs = [...module.UTF8ToString(module._mapconv_web_glyphs())];
    glyphCodes = new Map();
    glyphs.forEach((g, code) => { if (!glyphCodes.has(g) && code > 0 && code < 255) glyphCodes.set(g, code); });
  }
  if (run !== currentRun) return;
  setState("running");
  screenElement.focus();
  module.callMain([]);
}

// ---- a reply file: dropped, pasted or chosen ----

function startWithText(bytes, name) { start(bytes, name); }

const frame = document.getElementById("frame");
frame.addEventListener("dragover", (event) => { event.preventDefault(); frame.classList.add("over"); });
frame.addEventListener("dragleave", () => frame.classList.remove("over"));
frame.addEventListener("drop", async (event) => {
  event.preventDefault();
  frame.classList.remove("over");
  const file = event.dataTransfer.files[0];
  if (file) startWithText(new Uint8Array(await file.arrayBuffer()), file.name);
  else {
    const text = event.dataTransfer.getData("text/plain");
    if (text) startWithText(new TextEncoder().encode(text), "dropped text");
  }
});
document.addEventListener("paste", (event) => {
  if (document.activeElement !== screenElement) return;
  event.preventDefault();
  const file = event.clipboardData.files[0];
  if (file) file.arrayBuffer().then((b) => startWithText(new Uint8Array(b), file.name));
  else startWithText(new TextEncoder().encode(event.clipboardData.getData("text/plain")), "pasted text");
});
document.getElementById("reply-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  if (file) startWithText(new Uint8Array(await file.arrayBuffer()), file.name);
  event.target.value = "";
});
document.getElementById("restart").addEventListener("click", () => start());
monochromeBox.addEventListener("change", () => start());
screenElement.addEventListener("mousedown", () => screenElement.focus());

// ---- the batch panel ----

const batch = {
  file: null,
  worker: null,
  fileInput: document.getElementById("batch-file"),
  run: document.getElementById("batch-run"),
  progress: document.getElementById("batch-progress"),
  rate: document.getElementById("batch-rate"),
  summary: document.getElementById("batch-summary"),
  download: document.getElementById("batch-download"),
  rejected: document.getElementById("batch-rejected"),
  more: document.getElementById("batch-more"),
  shownRejected: 0,
  totalRejected: 0,
};
const batchListLimit = 1000;  // lines listed; the count goes on beyond
window.mapconvBatch = { state: "idle" };
// Files above this size are read where they lie rather than copied into the worker.
window.mapconvBatchInPlaceAbove = 256 * 1024 * 1024;

function chooseBatchFile(file) {
  batch.file = file;
  batch.run.disabled = !file;
  document.getElementById("batch-drop").textContent = file ? file.name : "or drop a points file here";
}
batch.fileInput.addEventListener("change", () => chooseBatchFile(batch.fileInput.files[0] || null));
const drop = document.getElementById("batch-drop");
drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  if (event.dataTransfer.files[0]) chooseBatchFile(event.dataTransfer.files[0]);
});

function addRejected(lines) {
  const body = batch.rejected.tBodies[0];
  for (const { line, reason } of lines) {
    ++batch.totalRejected;
    if (batch.shownRejected >= batchListLimit) continue;
    ++batch.shownRejected;
    const tr = body.insertRow();
    tr.insertCell().textContent = line;
    tr.insertCell().textContent = reason;
  }
  batch.rejected.hidden = batch.totalRejected === 0;
  batch.more.textContent = batch.totalRejected > batch.shownRejected
    ? "and " + (batch.totalRejected - batch.shownRejected) + " more" : "";
}

document.getElementById("batch-form").addEventListener("submit", (event) => {
  event.preventDefault();
  if (!batch.file) return;
  if (batch.worker) batch.worker.terminate();
  const format = Number(document.getElementById("batch-format").value);
  const form = Number(document.getElementById("batch-form-kind").value);
  batch.rejected.tBodies[0].textContent = "";
  batch.shownRejected = batch.totalRejected = 0;
  addRejected([]);
  batch.download.hidden = true;
  batch.summary.textContent = "";
  batch.rate.textContent = "";
  batch.progress.hidden = false;
  batch.progress.value = 0;
  window.mapconvBatch = { state: "running", started: performance.now() };
  const worker = new Worker("batch-worker.js");
  batch.worker = worker;
  worker.onmessage = ({ data }) => {
    if (data.type === "progress") {
      batch.progress.value = data.percent;
      batch.rate.textContent = data.text;
    } else if (data.type === "rejected") {
      addRejected(data.lines);
    } else if (data.type === "done") {
      batch.progress.value = 100;
      batch.rate.textContent = "";
      const extension = ["txt", "csv", "jsonl"][format];
      const base = batch.file.name.replace(/\.[^.]*$/, "");
      if (batch.download.href) URL.revokeObjectURL(batch.download.href);
      batch.download.href = URL.createObjectURL(data.output);
      batch.download.download = base + "." + extension;
      batch.download.textContent = "Download " + batch.download.download + " (" + data.output.size + " bytes)";
      batch.download.hidden = false;
      batch.summary.textContent = data.messages.length ? data.messages.join("\n")
        : data.status === 0 ? "mapconv-batch: every point converted" : "status " + data.status;
      window.mapconvBatch = { state: "done", status: data.status, url: batch.download.href,
                              seconds: data.seconds, elapsed: performance.now() - window.mapconvBatch.started };
      worker.terminate();
      batch.worker = null;
    }
  };
  // A worker that fails (a file the browser cannot read, memory) says so, not nothing.
  worker.onerror = (event) => {
    event.preventDefault();
    batch.progress.hidden = true;
    batch.rate.textContent = "";
    batch.summary.textContent = "The conversion failed: " + (event.message || "the worker stopped");
    window.mapconvBatch = { state: "failed" };
    worker.terminate();
    batch.worker = null;
  };
  worker.postMessage({ file: batch.file, form, format, inPlaceAbove: window.mapconvBatchInPlaceAbove });
});

start();
