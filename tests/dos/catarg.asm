; A .COM that copies the file its command tail names (the first word) to
; COPY.TXT in its working directory: up to 200 bytes. Ends with 0, or 1
; when the named file cannot be opened.
org 100h
        mov si, 81h
.skip:  lodsb                   ; leading blanks
        cmp al, ' '
        je .skip
        lea dx, [si - 1]        ; the name starts here
.scan:  cmp al, ' '             ; ...and ends at a blank or the CR
        je .cut
        cmp al, 0Dh
        je .cut
        lodsb
        jmp .scan
.cut:   mov byte [si - 1], 0
        mov ax, 3D00h           ; open it for reading
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 3Fh
        mov cx, 200
        mov dx, buffer
        int 21h
        mov [count], ax
        mov ah, 3Eh
        int 21h
        mov ah, 3Ch             ; COPY.TXT
        xor cx, cx
        mov dx, copy_name
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h
        mov cx, [count]
        mov dx, buffer
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
.failed:
        mov ax, 4C01h
        int 21h

copy_name db 'COPY.TXT', 0
count   dw 0
buffer  times 200 db 0
