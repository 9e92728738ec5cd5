// The functions the WebAssembly module imports from the page, declared for Emscripten's
// linker. The page's own script (tovarin.js) supplies them when it instantiates the module;
// Emscripten's generated loader is not used.
mergeInto(LibraryManager.library, {
  tovarin_page_read: function () {},
  tovarin_page_write: function () {},
});
