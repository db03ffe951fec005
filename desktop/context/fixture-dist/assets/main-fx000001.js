import { invoke } from "./bridge-fx000001.js";

const root = document.getElementById("root");
root.innerHTML = "<main><div><h1>Tarvik</h1><p>The desktop shell is running (fixture page).</p></div></main>";
invoke("main_show").catch(() => {});
