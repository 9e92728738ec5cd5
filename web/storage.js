// The page's two stores: the address (a link's values, never written) and localStorage (the
// page's own, which may be turned off or full).

export const query = () => new URLSearchParams(location.search);

// The first value under `name` in the address, its name matched without regard to case as
// the native stores match names; null when there is none.
export function addressValue(name) {
  const wanted = name.toLowerCase();
  for (const [key, value] of query()) {
    if (key.toLowerCase() === wanted) return value;
  }
  return null;
}

export function storedValue(name) {
  try {
    return window.localStorage.getItem(name);
  } catch {
    return null;  // storage turned off: every value reads as missing
  }
}

export function store(name, value) {
  try {
    window.localStorage.setItem(name, String(value));
  } catch {
    // Storage turned off or full: the values live as long as the page.
  }
}

// The page's own setting of the pixels it draws at: 'device' for the screen's own pixels, or
// 'scaled' (the default) for picture pixels of whole squares of them on a dense screen, so
// that the walkers keep their size. The address's over localStorage's, as for the saver's.
export function pixelsSetting() {
  const text = addressValue('pixels') ?? storedValue('pixels');
  return text !== null && text.toLowerCase() === 'device' ? 'device' : 'scaled';
}
