// tovarin.wasm, instantiated by the page itself (Emscripten's loader is not used): the imports
// it reads the stores through, text in and out of its memory, and its schema.
import { addressValue, storedValue, store } from './storage.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The module's exports (web/exports.cpp) with `schema` (the settings and the panel's
// controls) and `parseNumber` beside them.
export async function loadModule() {
  let exports = null;
  const bytes = () => new Uint8Array(exports.memory.buffer);
  const readText = (pointer, length) => decoder.decode(bytes().subarray(pointer, pointer + length));

  const imports = {
    env: {
      tovarin_page_read(source, name, nameLength, buffer, capacity) {
        const key = readText(name, nameLength);
        const text = source === 0 ? addressValue(key) : storedValue(key);
        if (text === null) return -1;
        const encoded = encoder.encode(text);
        bytes().set(encoded.subarray(0, capacity), buffer);
        return encoded.length;
      },
      tovarin_page_write(name, nameLength, value) {
        store(readText(name, nameLength), value >>> 0);
      },
      // Views of the memory are taken afresh wherever they are used.
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error(`tovarin.wasm ended with status ${code}`);
      },
    },
  };

  const response = await fetch('tovarin.wasm');
  if (!response.ok) throw new Error(`tovarin.wasm: ${response.status} ${response.statusText}`);
  const { instance } = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
  exports = instance.exports;
  exports._initialize();
  const text = exports.tovarin_schema();
  const schema = JSON.parse(readText(text, bytes().indexOf(0, text) - text));

  // Text as a plain decimal number of 32 bits, read by the module as the native programs read
  // numbers; -1 for anything else.
  function parseNumber(value) {
    const encoded = encoder.encode(value);
    const buffer = exports.tovarin_text(encoded.length);
    bytes().set(encoded, buffer);
    return exports.tovarin_parse_number();
  }

  return { exports, schema, parseNumber };
}
