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
