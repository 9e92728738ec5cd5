// The page's language and its texts: the language a link names (?lang=de), else the first of
// the browser's languages (navigator.languages) that the page speaks, else English. Its texts
// are one table, lang/TAG.js, which hands them to tovarinTexts(); this script puts them into
// the page (the elements marked data-text, data-title and data-label, and <html lang>) and
// gives the page's modules window.tovarinLanguage, a promise of { tag, text(key, values),
// number(value) }.
//
// A classic script rather than a module, and the tables scripts rather than JSON: a browser
// that opens the page from a file (file://) runs neither modules nor fetches there, but runs
// classic scripts. So opened from a file the page still speaks the browser's language, to say
// how to serve its folder.
'use strict';

(() => {
  // Those of the tables in lang/ (web/CMakeLists.txt finds them).
  const LANGUAGES = [@TOVARIN_WEB_LANGUAGES@];
  // The pseudo-language of the tests (?lang=qps): English with accented letters, each text
  // 40 % longer and in brackets, so that a text cut short or overflowing shows.
  const PSEUDO = 'qps';

  // The page's language for a BCP 47 tag, or null: the language itself, or the page's one of
  // its family (de-AT is de; every Portuguese is pt-BR); Chinese only where it is written in
  // Simplified characters (zh, zh-CN, zh-SG, zh-Hans), not zh-TW, zh-HK or zh-Hant.
  function spoken(tag) {
    const parts = tag.toLowerCase().split(/[-_]/);
    if (parts[0] === 'zh') {
      if (parts.includes('hans')) return 'zh-CN';
      if (parts.includes('hant') || ['tw', 'hk', 'mo'].includes(parts[1])) return null;
      return 'zh-CN';
    }
    return LANGUAGES.find((language) => language.toLowerCase().split('-')[0] === parts[0]) ?? null;
  }

  function chosen() {
    for (const [key, value] of new URLSearchParams(location.search)) {
      if (key.toLowerCase() !== 'lang') continue;
      if (value.toLowerCase() === PSEUDO) return PSEUDO;
      const language = spoken(value);
      if (language) return language;
    }
    for (const tag of navigator.languages ?? [navigator.language ?? 'en']) {
      const language = spoken(tag);
      if (language) return language;
    }
    return 'en';
  }

  function loadTable(language) {
    return new Promise((resolve, reject) => {
      window.tovarinTexts = resolve;
      const script = document.createElement('script');
      script.src = `lang/${language}.js`;
      script.onerror = () => reject(new Error(`lang/${language}.js did not load`));
      // After the table ran: a table that handed nothing over is no table.
      script.onload = () => reject(new Error(`lang/${language}.js has no texts`));
      document.head.append(script);
    });
  }

  const ACCENTS = 'aá bƀ cç dð eé fƒ gĝ hĥ ií jĵ kķ lļ mɱ nñ oö pþ qǫ rŕ sš tţ uû vṽ wŵ xẋ yý zž ' +
    'AÅ BƁ CÇ DÐ EÉ FƑ GĜ HĤ IÎ JĴ KĶ LĻ MṀ NÑ OÖ PÞ QǪ RŔ SŠ TŢ UÛ VṼ WŴ XẊ YÝ ZŽ';
  const ACCENTED = new Map(ACCENTS.split(' ').map((pair) => [...pair]));
  const FILLER = ' ŀöŕéɱ ïƥšûɱ ðöļöŕ šîţ åɱéţ ćöñšéćţéţûŕ ';
  function pseudo(text) {
    const accented = text
      .split(/(\{\w+\})/)
      .map((part, i) => (i % 2 ? part : [...part].map((c) => ACCENTED.get(c) ?? c).join('')))
      .join('');
    const wanted = Math.max(0, Math.ceil(text.length * 1.4) - text.length - 2);
    // Words, so that lines break as they would, but never a space before the bracket.
    const padding = FILLER.repeat(Math.ceil(wanted / FILLER.length)).slice(0, wanted).replace(/ $/, 'ŀ');
    return `[${accented}${padding}]`;
  }

  function makeLanguage(tag, table) {
    const numbers = new Intl.NumberFormat(tag === PSEUDO ? 'en' : tag);
    return {
      tag,
      // The text under `key`, its {name}s filled from `values`. A missing text is an error,
      // never an empty label.
      text(key, values = {}) {
        const template = table[key];
        if (typeof template !== 'string' || template === '') {
          throw new Error(`lang/${tag}.js has no text "${key}"`);
        }
        return template.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
      },
      number: (value) => numbers.format(value),
    };
  }

  // The elements the page marks with text keys: data-text for the content, data-title and
  // data-label for the title and aria-label; an element's other data values fill its text.
  function translatePage(language) {
    document.documentElement.lang = language.tag === PSEUDO ? 'en-XA' : language.tag;
    for (const element of document.querySelectorAll('[data-text]')) {
      element.textContent = language.text(element.dataset.text, element.dataset);
    }
    for (const element of document.querySelectorAll('[data-title]')) {
      element.title = language.text(element.dataset.title);
    }
    for (const element of document.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', language.text(element.dataset.label));
    }
  }

  // Opened from a file: how to serve the folder, with the command for this folder.
  function showServeNotice(language) {
    let folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, ''));
    if (/^\/[A-Za-z]:\//.test(folder)) folder = folder.slice(1);  // file:///C:/...
    if (location.host) folder = `//${location.host}${folder}`;
    // Lines break between its words, and within the folder only where it must.
    const command = document.createElement('code');
    for (const word of ['python3', '-m', 'http.server', '8000', '--bind', '127.0.0.1', '--directory']) {
      const part = document.createElement('span');
      part.textContent = word;
      command.append(part, ' ');
    }
    const path = document.createElement('span');
    path.className = 'path';
    path.textContent = `"${folder}"`;
    command.append(path);
    const message = document.getElementById('message');
    message.replaceChildren(
      language.text('file.intro'), command, language.text('file.open', { address: 'http://127.0.0.1:8000/' })
    );
    message.hidden = false;
  }

  async function start() {
    let tag = chosen();
    let table;
    if (tag === PSEUDO) {
      const english = await loadTable('en');
      table = Object.fromEntries(Object.entries(english).map(([key, text]) => [key, pseudo(text)]));
    } else {
      try {
        table = await loadTable(tag);
      } catch (error) {
        if (tag === 'en') throw error;
        tag = 'en';  // a copy of the site without that table
        table = await loadTable(tag);
      }
    }
    const language = makeLanguage(tag, table);
    translatePage(language);
    if (location.protocol === 'file:') showServeNotice(language);
    return language;
  }

  window.tovarinLanguage = start();
})();
