import "./bridge-fx000001.js";

document.getElementById("root").textContent = "freeze";
