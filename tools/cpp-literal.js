// Turns bytes into C++ string-literal source lines (octal escapes; safe for any byte sequence).

/**
 * @param {Uint8Array} bytes
 * @param {number} width  characters of escaped text per source line
 * @returns {string} one or more adjacent literals, each on its own line
 */
export function cppLiteral(bytes, width = 100) {
  const lines = [];
  let line = '';
  for (const b of bytes) {
    let piece;
    if (b === 0x22) piece = '\\"';
    else if (b === 0x5c) piece = '\\\\';
    else if (b >= 0x20 && b < 0x7f && b !== 0x3f) piece = String.fromCharCode(b);
    else piece = '\\' + b.toString(8).padStart(3, '0');
    line += piece;
    if (line.length >= width) {
      lines.push(`"${line}"`);
      line = '';
    }
  }
  if (line || !lines.length) lines.push(`"${line}"`);
  return lines.join('\n');
}
