// A number for each picture the viewer may show, so that the one on show can be told apart (the
// viewer's canvas carries it as `data-picture`). A canvas drawn over with another page is a new
// picture and gets a new number.
const serials = new WeakMap<object, number>();
let lastSerial = 0;

export function pictureSerial(picture: object): number {
  let serial = serials.get(picture);
  if (serial === undefined) serials.set(picture, (serial = ++lastSerial));
  return serial;
}

/** Gives `picture` a new number: it now shows something else. */
export function renewPictureSerial(picture: object) {
  serials.delete(picture);
}
