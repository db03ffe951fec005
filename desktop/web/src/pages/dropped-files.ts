// The main window takes no dropped files: a drag of files that nothing on the page handled shows "none" and drops
// nothing (the browser would otherwise open the file in place of the page).
export function refuseDroppedFiles(doc: Document) {
  const refuse = (event: DragEvent) => {
    if (event.defaultPrevented || !event.dataTransfer?.types.includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "none";
  };
  doc.addEventListener("dragover", refuse);
  doc.addEventListener("drop", refuse);
}
